#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One event of the Prophet's life as the seerah screens tell it. The three
// quote fields are all set or all none.
struct SeerahEvent {
    QString id;
    std::optional<QString> era; // the era that begins with this event
    QString dateLabel;
    QString title;
    QString summary;
    QStringList paragraphs;
    std::optional<QString> arabicQuote;
    std::optional<QString> quoteTranslation;
    std::optional<QString> quoteReference;

    bool hasQuote() const { return arabicQuote.has_value(); }
};

// The seven events in the order of the timeline and of its "NEXT" chain.
const QList<SeerahEvent>& seerahEvents();
// The event's place in seerahEvents(), by id; -1 when it is not there.
int seerahIndexOf(const QString& id);
