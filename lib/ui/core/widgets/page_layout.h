#pragma once

#include <initializer_list>

class QKeyEvent;
class QLayout;
class QScrollArea;
class QWidget;

// Empties a layout whose widgets may be handling the current event (a pressed
// switch or button): each is hidden now and deleted once the event is done,
// those of nested layouts too.
void retireLayoutItems(QLayout* layout);

// A frameless, vertically scrolling area over `content`, through which the
// page's own background shows.
QScrollArea* transparentScrollArea(QWidget* content);

// Lays out a page from the top: its header and bars at their own heights, then `body`
// taking the rest, edge to edge.
void stackUnderHeader(QWidget* page, std::initializer_list<QWidget*> bars, QWidget* body);

// F5 or Ctrl+R: pull to refresh on a desktop.
bool isPullToRefreshKey(const QKeyEvent* event);
