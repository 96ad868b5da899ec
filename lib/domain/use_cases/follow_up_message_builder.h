#pragma once

#include "domain/use_cases/follow_up_planner.h"

#include <QString>

struct FollowUpMessage {
    QString title;
    QString body;

    bool operator==(const FollowUpMessage&) const = default;
};

// The texts of one follow-up; times read "3:45 PM" in the local zone.
class FollowUpMessageBuilder {
public:
    static FollowUpMessage build(const FollowUpAlert& alert, const QString& displayName);
};
