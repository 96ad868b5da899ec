#pragma once

#include "screens/phone_page_kit.h"

#include <QStringList>

// The release notes: one card per version, newest first; the newest is marked
// "Latest" and starts open, and at most one card is open at a time.
class WhatsNewScreen final : public PhonePage {
    Q_OBJECT
public:
    struct VersionEntry {
        QString version;
        QString month;
        QStringList items;
    };

    explicit WhatsNewScreen(QWidget* parent = nullptr);

    static const QList<VersionEntry>& versions();
    // -1 when every card is closed.
    int expandedIndex() const { return _expandedIndex; }
    // Opens the card, or closes it when it is the open one.
    void tapCard(int index);

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;

private:
    int _expandedIndex = 0;
};
