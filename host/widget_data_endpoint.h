#pragma once

#include "engine/binary_messenger.h"

#include <QString>

#include <functional>

// The host's side of "com.quillmark.velunor/widget_data": "save" copies a map of
// texts into the shared app-group store in one transaction, then asks the
// widgets to reload.
class WidgetDataEndpoint {
public:
    static constexpr const char* channelName = "com.quillmark.velunor/widget_data";

    // Installs the handler on `messenger`; it stays installed for the messenger's life.
    static void install(QString storePath, std::function<void()> reloadWidgets,
        BinaryMessenger& messenger = BinaryMessenger::host());
};
