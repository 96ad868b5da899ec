#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <utility>

// A registration or look-up the registry refuses.
class ServiceLocatorError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The registry of the library's process-wide services. A lazy singleton is
// created on its first look-up and kept; a factory makes a new instance on
// every look-up. Entries are keyed by type, or by type and instance name.
class ServiceLocator {
public:
    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> creator, const QString& instanceName = {})
    {
        _register(typeid(T), instanceName, Kind::LazySingleton, _erase<T>(std::move(creator)));
    }

    template <typename T>
    void registerFactory(std::function<std::shared_ptr<T>()> creator, const QString& instanceName = {})
    {
        _register(typeid(T), instanceName, Kind::Factory, _erase<T>(std::move(creator)));
    }

    // Throws ServiceLocatorError for an unregistered type or name; a creator's
    // exception reaches the caller and nothing is kept.
    template <typename T>
    std::shared_ptr<T> get(const QString& instanceName = {})
    {
        return std::static_pointer_cast<T>(_get(typeid(T), instanceName));
    }

    template <typename T>
    bool isRegistered(const QString& instanceName = {}) const
    {
        return _entries.count(Key{typeid(T), instanceName}) > 0;
    }

    // Forgets every entry and instance.
    void resetForTesting();

private:
    enum class Kind { LazySingleton, Factory };
    using Creator = std::function<std::shared_ptr<void>()>;
    using Key = std::pair<std::type_index, QString>;
    struct Entry {
        Kind kind;
        Creator creator;
        std::shared_ptr<void> instance;
        bool creating = false;
    };

    template <typename T>
    static Creator _erase(std::function<std::shared_ptr<T>()> creator)
    {
        if (!creator)
            throw ServiceLocatorError("A service creator must not be empty");
        return [creator = std::move(creator)]() -> std::shared_ptr<void> { return creator(); };
    }

    void _register(std::type_index type, const QString& instanceName, Kind kind, Creator creator);
    std::shared_ptr<void> _get(std::type_index type, const QString& instanceName);

    std::map<Key, Entry> _entries;
};

extern ServiceLocator sl;

// Registers every service of the library, in the fixed order, without creating
// any. A second call in the same process is an error.
void registerDependencies();
