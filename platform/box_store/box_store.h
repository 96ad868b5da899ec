#pragma once

#include "platform/box_store/box_adapter.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

// Misuse of the store (adapter order, unknown box or type) and I/O failures.
class BoxStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BoxStore;

// One named box: a persistent map from text keys to values. A value is a plain
// value (null, bool, integer, double, text, date-time, QVariantList, QVariantMap,
// nested freely) or a record whose type has a registered adapter, also inside
// lists and maps. Integers read back as qint64. Keys are listed in sorted
// (binary) order. Every write is committed before the call returns.
class Box {
public:
    QString name() const { return _name; }

    // The stored value, or `defaultValue` when the key is absent.
    QVariant get(const QString& key, const QVariant& defaultValue = {}) const;
    bool containsKey(const QString& key) const;
    void put(const QString& key, const QVariant& value);
    // All entries in one transaction.
    void putAll(const QVariantMap& entries);
    void remove(const QString& key);
    void removeAll(const QStringList& keys);
    QStringList keys() const;
    // Values in key order.
    QVariantList values() const;
    QVariantMap toMap() const;
    int length() const;
    bool isEmpty() const { return length() == 0; }
    void clear();

private:
    friend class BoxStore;
    Box(BoxStore* store, QString name, QString table);
    BoxStore* _store;
    QString _name;
    QString _table;
};

// Named boxes in one SQLite file. Register every adapter first, then open the
// boxes once; later code reaches an open box by name with box().
class BoxStore {
public:
    // The app's store: AppPaths::documents() + "/boxes.sqlite", opened on first use.
    static BoxStore& instance();
    // Tests swap the app's store; nullptr restores the default one.
    static void setInstanceForTesting(BoxStore* store);

    explicit BoxStore(const QString& filePath);
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // Fails once any box was opened, or when the type id or record type is taken.
    void registerAdapter(std::shared_ptr<BoxAdapterBase> adapter);
    bool isAdapterRegistered(int typeId) const;

    // Opens (creating when needed) the box; opening an open box returns it.
    // Names are lower-cased and limited to letters, digits and '_'.
    Box& openBox(const QString& name);
    // An already opened box; fails when it was never opened.
    Box& box(const QString& name);
    bool isBoxOpen(const QString& name) const;

    QString filePath() const;

private:
    friend class Box;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
