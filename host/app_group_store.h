#pragma once

#include <QHash>
#include <QString>

// The shared app-group store "group.com.quillmark.velunor": the host is its only
// writer, the popover and the widget program read it.
//
// Format for readers: one SQLite file (WAL journal) in the Preferences layout,
//   CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)
// where every row of this store has type 'string' and a text value; the keys and
// value forms are those the library sends on the widget-data channel. A reader
// opens the file read-only and takes all rows with one SELECT, which sees a whole
// save or none of it. A missing file means nothing was saved yet.
//
// Reload signal: after each save the host emits, on the session bus, the signal
//   path /com/quillmark/velunor/Widgets, interface com.quillmark.velunor.Widgets,
//   member ReloadAllTimelines, no arguments;
// the widget program rebuilds its timelines when it receives it.
class AppGroupStore {
public:
    static constexpr const char* groupName = "group.com.quillmark.velunor";

    // <config>/Velunor/group.com.quillmark.velunor.sqlite
    static QString defaultPath();

    // Every pair of the store; empty when the file is missing or cannot be read.
    static QHash<QString, QString> read(const QString& path);

    // Emits the reload signal; does nothing without a session bus.
    static void signalReload();
};
