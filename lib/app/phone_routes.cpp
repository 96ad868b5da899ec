/*
 * Maps route names to page factories in one process-wide table, and turns a name into a page, a
 * Route or a Navigator push. Lookups go through find(), which fills the table on first use; page()
 * then builds the widget and the route() overloads wrap it with a transition. Unknown names,
 * reserved ones and factories that return null all end in a placeholder page. The push and replace
 * methods do nothing when Navigator::of() finds no navigator for the screen.
 */
#include "app/phone_routes.h"

#include "engine/guarded_zone.h"
#include "engine/page_transitions.h"
#include "providers/theme_provider.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/theme_binding.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

struct Entry {
    PhoneRoutes::Factory factory; // empty: reserved, not built yet
    PhoneRoutes::Transition transition = PhoneRoutes::Transition::none;
};

struct Table {
    QHash<QString, Entry> names;
    // Prefixes end in ':'; the longest matching one wins.
    QHash<QString, Entry> prefixes;
    bool registered = false;
};

Table& table()
{
    static Table routes;
    return routes;
}

bool isPrefix(const QString& name) { return name.endsWith(QLatin1Char(':')); }

struct Match {
    const Entry* entry = nullptr;
    QString suffix; // the text after a prefix
    bool prefixed = false;
};

// An exact name wins over any prefix. The result points into the table, where a later insert may
// move the entries, so use it at once and don't store it.
Match find(const QString& name)
{
    PhoneRoutes::registerAll();
    const Table& routes = table();
    if (const auto exact = routes.names.constFind(name); exact != routes.names.constEnd())
        return {&*exact, {}, false};
    Match best;
    // QHash has no order, so every prefix is tried and the longest kept. With "a:" and "a:b:"
    // registered, "a:b:c" matches both; length 4 beats 2, leaving the suffix "c".
    qsizetype bestLength = -1;
    for (auto it = routes.prefixes.constBegin(); it != routes.prefixes.constEnd(); ++it) {
        if (name.startsWith(it.key()) && it.key().size() > bestLength) {
            bestLength = it.key().size();
            best = {&*it, name.mid(it.key().size()), true};
        }
    }
    return best;
}

void insert(const QString& name, Entry entry)
{
    auto& into = isPrefix(name) ? table().prefixes : table().names;
    into.insert(name, std::move(entry));
}

} // namespace

// The table itself (phone_route_table.cpp).
void registerPhoneRouteTable();

void PhoneRoutes::registerAll()
{
    // The flag is set before the table is filled, because each add() in the table comes back here
    // and would otherwise recurse without end.
    if (std::exchange(table().registered, true))
        return;
    registerPhoneRouteTable();
}

void PhoneRoutes::add(const QString& name, Factory factory, Transition transition)
{
    // The table first, so that a later line (a test's, say) replaces its entry.
    registerAll();
    insert(name, Entry{std::move(factory), transition});
}

void PhoneRoutes::reserve(const QString& name, Transition transition)
{
    registerAll();
    // A screen already registered stays built, whatever order the lines run in.
    auto& into = isPrefix(name) ? table().prefixes : table().names;
    if (!into.contains(name))
        into.insert(name, Entry{{}, transition});
}

bool PhoneRoutes::isBuilt(const QString& name)
{
    const Match match = find(name);
    return match.entry && match.entry->factory;
}

bool PhoneRoutes::isKnown(const QString& name) { return find(name).entry != nullptr; }

QStringList PhoneRoutes::placeholderNames()
{
    registerAll();
    QStringList names;
    for (const auto* map : {&table().names, &table().prefixes}) {
        for (auto it = map->constBegin(); it != map->constEnd(); ++it) {
            if (!it->factory)
                names << it.key();
        }
    }
    // QHash returns its keys in no fixed order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList PhoneRoutes::names()
{
    registerAll();
    QStringList names = table().names.keys() + table().prefixes.keys();
    std::sort(names.begin(), names.end());
    return names;
}

PhoneRoutes::Transition PhoneRoutes::transitionOf(const QString& name)
{
    const Match match = find(name);
    return match.entry ? match.entry->transition : Transition::none;
}

QWidget* PhoneRoutes::page(const QString& name, const QVariant& arguments)
{
    const Match match = find(name);
    if (!match.entry || !match.entry->factory)
        return placeholder(name);
    // The suffix stands in only when no valid arguments were given, so explicit arguments win.
    const QVariant given = match.prefixed && !arguments.isValid() ? QVariant(match.suffix) : arguments;
    QWidget* built = match.entry->factory(given);
    return built ? built : placeholder(name);
}

Route* PhoneRoutes::route(const QString& name, const QVariant& arguments)
{
    return route(name, transitionOf(name), arguments);
}

Route* PhoneRoutes::route(const QString& name, Transition transition, const QVariant& arguments)
{
    // Builds the page right away, not when the route is shown.
    return route(page(name, arguments), name, transition, arguments);
}

Route* PhoneRoutes::route(QWidget* widget, const QString& name, Transition transition, const QVariant& arguments)
{
    const RouteSettings settings{name, arguments};
    switch (transition) {
    case Transition::journeyStep:
        return PageTransitions::journeyStep(widget, settings);
    case Transition::fadeScale:
        return PageTransitions::fadeScale(widget, settings);
    case Transition::zoomFade:
        return PageTransitions::zoomFade(widget, settings);
    // Listed without a default, so that a compiler can warn about a new transition that has no
    // case.
    case Transition::none:
        break;
    }
    return Route::page(widget, settings);
}

QHash<QString, Navigator::RouteFactory> PhoneRoutes::navigatorRoutes()
{
    registerAll();
    QHash<QString, Navigator::RouteFactory> routes;
    for (auto it = table().names.constBegin(); it != table().names.constEnd(); ++it) {
        const QString name = it.key();
        // Prefix routes are left out, as this map is keyed by whole names. The lambda copies the
        // name and looks it up when called, so an entry replaced later still takes effect.
        routes.insert(name, [name](const RouteSettings& settings) { return route(name, settings.arguments); });
    }
    return routes;
}

void PhoneRoutes::replace(QWidget* screen, const QString& name, Transition transition)
{
    // The page is built only once a navigator is found, so none is left without an owner.
    if (Navigator* navigator = Navigator::of(screen))
        detached(navigator->pushReplacement(route(name, transition)), QStringLiteral("phone route ") + name);
}

void PhoneRoutes::push(QWidget* screen, const QString& name, Transition transition)
{
    if (Navigator* navigator = Navigator::of(screen))
        detached(navigator->push(route(name, transition)), QStringLiteral("phone route ") + name);
}

void PhoneRoutes::push(QWidget* screen, const QString& name, const QVariant& arguments)
{
    if (Navigator* navigator = Navigator::of(screen))
        detached(navigator->push(route(name, arguments)), QStringLiteral("phone route ") + name);
}

void PhoneRoutes::replaceAll(QWidget* screen, const QString& name)
{
    if (Navigator* navigator = Navigator::of(screen)) {
        // The predicate accepts no route, so none of the earlier ones is kept beneath the new
        // page.
        detached(navigator->pushAndRemoveUntil(route(name, transitionOf(name)), [](const Route*) { return false; }),
            QStringLiteral("phone route ") + name);
    }
}

void PhoneRoutes::resetForTesting()
{
    // Clears the flag as well, so the next lookup fills the table afresh without entries a test
    // added.
    table() = Table{};
}

QWidget* PhoneRoutes::placeholder(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setAccessibleName(name);
    page->setProperty("phonePlaceholder", true);
    page->setAutoFillBackground(true);
    const AppThemeColors colours = ThemeProvider::of(page)->colors();
    auto* header = new AppHeaderBand(name, QStringLiteral("Not built yet"),
        {colours.gradient[0], colours.gradient[1]});
    // The button's callback checks this guarded pointer, so a call after the page is destroyed
    // does nothing.
    QPointer<QWidget> self(page);
    header->setLeading(AppHeaderBand::backButton([self] {
        if (Navigator* navigator = self ? Navigator::of(self) : nullptr)
            navigator->maybePop();
    }));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addStretch(1);
    new ThemeBinding(page, [page] {
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, ThemeProvider::of(page)->colors().background);
        page->setPalette(palette);
    });
    return page;
}
