/*
 * Pins down the rules of the service registry, first on a private ServiceLocator with small local
 * types, then on the global sl filled by registerDependencies(). Registration stores a creator
 * under a type and an optional name, and a later get() runs it: once for a lazy singleton, on
 * every call for a factory. Errors are part of the contract, so duplicate keys, unknown keys,
 * self-dependence and creators that return null are each expected to throw. The tests on sl share
 * one process-wide object and must reset it before and after use.
 */
#include "app/service_locator.h"
#include "data/repositories/bookmark_local_storage.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/permission_repository.h"
#include "data/services/content_pack_service.h"

#include <gtest/gtest.h>

namespace {

struct Repository {
    // Taken from a running count, so it tells which call of the creator made the object.
    int serial;
};
struct Player {};
struct Pack {
    QString descriptor;
};
struct Consumer {
    std::shared_ptr<Repository> repository;
};
struct SelfDependent {};

class ServiceLocatorTest : public testing::Test {
protected:
    ServiceLocator registry;
    int created = 0;

    // Raises the count before using it, so the first object has serial 1. The creator captures
    // this and is therefore valid only as long as the fixture.
    std::function<std::shared_ptr<Repository>()> countingCreator()
    {
        return [this] { return std::make_shared<Repository>(Repository{++created}); };
    }
};

TEST_F(ServiceLocatorTest, LazySingletonIsCreatedOnFirstLookUpOnly)
{
    registry.registerLazySingleton<Repository>(countingCreator());
    // Registering alone must not run the creator.
    EXPECT_EQ(created, 0);
    const auto first = registry.get<Repository>();
    const auto second = registry.get<Repository>();
    EXPECT_EQ(first, second);
    EXPECT_EQ(created, 1);
}

TEST_F(ServiceLocatorTest, FactoryMakesANewInstanceOnEveryLookUp)
{
    registry.registerFactory<Player>([] { return std::make_shared<Player>(); });
    // Both results are alive during the comparison, so different pointers really mean two objects
    // and not one address used again.
    EXPECT_NE(registry.get<Player>(), registry.get<Player>());
}

TEST_F(ServiceLocatorTest, NamedEntriesAreSeparateAndNeedTheirName)
{
    registry.registerLazySingleton<Pack>([] { return std::make_shared<Pack>(Pack{QStringLiteral("duas")}); }, QStringLiteral("duasPack"));
    registry.registerLazySingleton<Pack>([] { return std::make_shared<Pack>(Pack{QStringLiteral("quran")}); }, QStringLiteral("quranPack"));
    // Entries that have a name do not answer a request without one, even though the type is
    // registered twice.
    EXPECT_THROW(registry.get<Pack>(), ServiceLocatorError);
    EXPECT_FALSE(registry.isRegistered<Pack>());
    EXPECT_TRUE(registry.isRegistered<Pack>(QStringLiteral("duasPack")));
    const auto duas = registry.get<Pack>(QStringLiteral("duasPack"));
    const auto quran = registry.get<Pack>(QStringLiteral("quranPack"));
    EXPECT_NE(duas, quran);
    EXPECT_EQ(duas->descriptor, QStringLiteral("duas"));
    EXPECT_EQ(quran->descriptor, QStringLiteral("quran"));
    EXPECT_THROW(registry.get<Pack>(QStringLiteral("otherPack")), ServiceLocatorError);
}

TEST_F(ServiceLocatorTest, RegisteringTheSameKeyTwiceFailsAndKeepsTheFirst)
{
    registry.registerLazySingleton<Repository>(countingCreator());
    // Lazy singletons and factories share one set of keys, so neither kind can replace an entry of
    // the other.
    EXPECT_THROW(registry.registerLazySingleton<Repository>(countingCreator()), ServiceLocatorError);
    EXPECT_THROW(registry.registerFactory<Repository>(countingCreator()), ServiceLocatorError);
    // Equal pointers show that the singleton survived: had the factory replaced it, each call
    // would make a new object.
    EXPECT_EQ(registry.get<Repository>(), registry.get<Repository>());
}

TEST_F(ServiceLocatorTest, UnknownTypeFailsWithItsName)
{
    try {
        registry.get<Repository>();
        FAIL() << "expected ServiceLocatorError";
    } catch (const ServiceLocatorError& error) {
        // Searches for the bare type name, since the full text may also contain a namespace or
        // other wording.
        EXPECT_NE(std::string(error.what()).find("Repository"), std::string::npos) << error.what();
    }
}

TEST_F(ServiceLocatorTest, AThrowingCreatorKeepsNothingAndTheNextLookUpRetries)
{
    int attempts = 0;
    registry.registerLazySingleton<Repository>([&] {
        if (++attempts == 1)
            throw std::runtime_error("catalogue not ready");
        return std::make_shared<Repository>(Repository{attempts});
    });
    // The first call raises attempts to 1 and throws. The next makes it 2 and succeeds, giving
    // serial 2, and the third look-up returns the stored object without another attempt.
    EXPECT_THROW(registry.get<Repository>(), std::runtime_error);
    const auto service = registry.get<Repository>();
    EXPECT_EQ(service->serial, 2);
    EXPECT_EQ(registry.get<Repository>(), service);
    EXPECT_EQ(attempts, 2);
}

TEST_F(ServiceLocatorTest, CreatorsMayLookUpOtherServices)
{
    // Registered before the Repository it needs. That works because the inner look-up happens when
    // the consumer is created, not when it is registered.
    registry.registerLazySingleton<Consumer>([this] { return std::make_shared<Consumer>(Consumer{registry.get<Repository>()}); });
    registry.registerLazySingleton<Repository>(countingCreator());
    const auto consumer = registry.get<Consumer>();
    EXPECT_EQ(consumer->repository, registry.get<Repository>());
    EXPECT_EQ(created, 1);
}

TEST_F(ServiceLocatorTest, ACreatorThatNeedsItselfFailsInsteadOfRecursing)
{
    // The inner get() arrives while the outer one is still creating the same service. It must
    // throw there, or the two would call each other until the stack runs out.
    registry.registerLazySingleton<SelfDependent>([this] {
        registry.get<SelfDependent>();
        return std::make_shared<SelfDependent>();
    });
    EXPECT_THROW(registry.get<SelfDependent>(), ServiceLocatorError);
    // Still registered and still refusing the same way, not stuck half-created.
    EXPECT_THROW(registry.get<SelfDependent>(), ServiceLocatorError);
}

TEST_F(ServiceLocatorTest, ACreatorReturningNothingIsAnError)
{
    // A null pointer is refused at look-up, so callers of get() need not test for one.
    registry.registerLazySingleton<Repository>([] { return std::shared_ptr<Repository>(); });
    EXPECT_THROW(registry.get<Repository>(), ServiceLocatorError);
}

TEST(ServiceRegistry, RegisteringTheDependenciesTwiceIsAnError)
{
    sl.resetForTesting();
    registerDependencies();
    EXPECT_THROW(registerDependencies(), ServiceLocatorError);
    // Clears the entries of the first registration, and the final call shows that a reset registry
    // accepts the full set again.
    sl.resetForTesting();
    EXPECT_NO_THROW(registerDependencies());
    sl.resetForTesting();
}

TEST(ServiceRegistry, PacksAreTwoNamedServicesAndTheStoresAreShared)
{
    sl.resetForTesting();
    registerDependencies();
    const auto duas = sl.get<ContentPackService>(ContentPackService::duasPackName);
    const auto quran = sl.get<ContentPackService>(ContentPackService::quranPackName);
    EXPECT_NE(duas, quran);
    EXPECT_EQ(duas->descriptor().fileName, QStringLiteral("duas.sqlite"));
    EXPECT_EQ(quran->descriptor().fileName, QStringLiteral("quran.sqlite"));
    // Asking again under the same name must give the same pack, so each name stands for one shared
    // instance.
    EXPECT_EQ(duas, sl.get<ContentPackService>(ContentPackService::duasPackName));
    EXPECT_THROW(sl.get<ContentPackService>(), ServiceLocatorError);

    EXPECT_EQ(sl.get<BookmarkRepository>(), sl.get<BookmarkRepository>());
    EXPECT_EQ(sl.get<BookmarkLocalStorage>(), sl.get<BookmarkLocalStorage>());
    EXPECT_EQ(sl.get<PermissionRepository>(), sl.get<PermissionRepository>());
    sl.resetForTesting();
}

} // namespace
