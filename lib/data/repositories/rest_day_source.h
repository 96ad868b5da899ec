#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>

#include <memory>

// The recorded rest days (days inside a menstrual-cycle period). The devotion
// tracking subsystem provides the real source; until it does there are none.
class RestDaySource {
public:
    virtual ~RestDaySource() = default;
    virtual QCoro::Task<QList<QDate>> getAllCycleDates() = 0;

    static std::shared_ptr<RestDaySource> instance();
    // nullptr restores the source without rest days.
    static void setInstance(std::shared_ptr<RestDaySource> source);
};

class NoRestDays final : public RestDaySource {
public:
    QCoro::Task<QList<QDate>> getAllCycleDates() override { co_return QList<QDate>(); }
};
