#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>

#include <memory>

// The recorded rest days (days inside a menstrual-cycle period). By default they
// come from the registry's CycleTrackingRepository; without one there are none.
// Callers ask only while cycle tracking is on: the store itself does not test it.
class RestDaySource {
public:
    virtual ~RestDaySource() = default;
    virtual QCoro::Task<QList<QDate>> getAllCycleDates() = 0;

    static std::shared_ptr<RestDaySource> instance();
    // nullptr restores the default source.
    static void setInstance(std::shared_ptr<RestDaySource> source);
};

class NoRestDays final : public RestDaySource {
public:
    QCoro::Task<QList<QDate>> getAllCycleDates() override { co_return QList<QDate>(); }
};
