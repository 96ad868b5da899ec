#pragma once

#include "engine/page_transition.h"

#include <QString>
#include <QWidget>

#include <functional>

class Route;

// The pages the account screens open by name. The phone-style shell registers
// the pages it owns; a page nobody registered is a plain named placeholder.
class AccountRoutes {
public:
    using PageFactory = std::function<QWidget*()>;
    enum class Transition { none, journeyStep, fadeScale };

    static void setPage(const QString& name, PageFactory factory);
    static QWidget* page(const QString& name);
    static Route* route(const QString& name, Transition transition);

    // Replaces `screen`'s route by the named page; nothing without a navigator.
    static void replace(QWidget* screen, const QString& name, Transition transition);
    // Opens the named page on top of `screen`.
    static void push(QWidget* screen, const QString& name, Transition transition);
    // The named page becomes the only route.
    static void replaceAll(QWidget* screen, const QString& name);

    static void resetForTesting();
};
