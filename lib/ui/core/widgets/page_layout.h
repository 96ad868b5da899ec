#pragma once

class QLayout;
class QScrollArea;
class QWidget;

// Empties a layout whose widgets may be handling the current event (a pressed
// switch or button): each is hidden now and deleted once the event is done.
void retireLayoutItems(QLayout* layout);

// A frameless, vertically scrolling area over `content`, through which the
// page's own background shows.
QScrollArea* transparentScrollArea(QWidget* content);
