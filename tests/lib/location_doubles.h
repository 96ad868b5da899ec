#pragma once

#include "data/repositories/auto_location_repository.h"
#include "data/repositories/permission_repository.h"
#include "engine/completer.h"

#include <QList>

#include <optional>
#include <stdexcept>

// A position service that answers what the test sets and records each time limit asked for.
class ScriptedPositionSource final : public DevicePositionSource {
public:
    bool isServiceEnabled() override { return serviceEnabled; }
    QCoro::Task<std::optional<CityCoordinates>> currentPosition(qint64 timeLimitMs) override
    {
        timeLimits.append(timeLimitMs);
        if (hold) {
            auto held = answer.future();
            co_await held;
        }
        if (failure)
            throw std::runtime_error(failure->toStdString());
        co_return position;
    }

    bool serviceEnabled = true;
    std::optional<CityCoordinates> position = CityCoordinates{51.50853, -0.12574};
    std::optional<QString> failure;
    // While set, a request waits until the test completes `answer`.
    bool hold = false;
    Completer<void> answer;
    QList<qint64> timeLimits;
};

// Answers the look-up with `checked` and each request with the next of `requestAnswers`
// (the last one repeats); records the calls in order ("check", "request").
class ScriptedLocationPermissions final : public LocationPermissions {
public:
    QCoro::Task<Permission> checkPermission() override
    {
        calls.append(QStringLiteral("check"));
        co_return checked;
    }
    QCoro::Task<Permission> requestPermission() override
    {
        calls.append(QStringLiteral("request"));
        const Permission answer = requestAnswers.isEmpty() ? Permission::denied
            : requestAnswers.size() == 1                   ? requestAnswers.first()
                                                           : requestAnswers.takeFirst();
        // A granted request makes the next look-up answer granted too.
        if (answer == Permission::whileInUse || answer == Permission::always)
            checked = answer;
        co_return answer;
    }

    Permission checked = Permission::whileInUse;
    QList<Permission> requestAnswers;
    QStringList calls;
};
