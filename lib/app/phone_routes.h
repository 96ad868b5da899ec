#pragma once

#include "engine/navigator.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class Route;

// The pages of the phone layout by name: each name (or prefix ending in ':',
// like "quran_ayah:") maps to a factory taking the route's arguments and the
// transition it opens with. A prefixed name hands its factory the text after the
// prefix when no other arguments are given. A name that is reserved but not built
// yet, and any name nobody registered, opens a placeholder page with a back arrow
// and the name.
class PhoneRoutes {
public:
    using Factory = std::function<QWidget*(const QVariant& arguments)>;
    enum class Transition { none, journeyStep, fadeScale, zoomFade };

    // One line per screen in the route table (phone_route_table.cpp).
    static void add(const QString& name, Factory factory, Transition transition = Transition::none);
    // A page that a later piece of work builds; until then it is a placeholder.
    static void reserve(const QString& name, Transition transition = Transition::none);

    // Fills the table with every screen of the phone layout (once per process).
    static void registerAll();

    // Whether `name` (or its prefix) has a factory.
    static bool isBuilt(const QString& name);
    // Whether `name` is built, reserved or matches a registered prefix.
    static bool isKnown(const QString& name);
    // Reserved names that have no factory yet, sorted.
    static QStringList placeholderNames();
    // Every name and prefix in the table, built or reserved, sorted.
    static QStringList names();
    // The transition registered for `name`; none for unknown names.
    static Transition transitionOf(const QString& name);

    static QWidget* page(const QString& name, const QVariant& arguments = {});
    // With the registered transition, or with `transition`.
    static Route* route(const QString& name, const QVariant& arguments = {});
    static Route* route(const QString& name, Transition transition, const QVariant& arguments = {});
    static Route* route(QWidget* page, const QString& name, Transition transition, const QVariant& arguments = {});

    // Every registered exact name as a navigator route table, for pushNamed.
    static QHash<QString, Navigator::RouteFactory> navigatorRoutes();

    // Replaces `screen`'s route by the named page; nothing without a navigator.
    static void replace(QWidget* screen, const QString& name, Transition transition);
    // Opens the named page on top of `screen`.
    static void push(QWidget* screen, const QString& name, Transition transition);
    static void push(QWidget* screen, const QString& name, const QVariant& arguments = {});
    // The named page becomes the only route.
    static void replaceAll(QWidget* screen, const QString& name);

    // Empties the table; registerAll fills it again.
    static void resetForTesting();

    // The page shown for a name that has no screen yet.
    static QWidget* placeholder(const QString& name);
};
