#include "data/repositories/rest_day_source.h"

namespace {

std::shared_ptr<RestDaySource>& restDaySourceSlot()
{
    static std::shared_ptr<RestDaySource> source;
    return source;
}

} // namespace

std::shared_ptr<RestDaySource> RestDaySource::instance()
{
    if (auto source = restDaySourceSlot())
        return source;
    static const auto none = std::make_shared<NoRestDays>();
    return none;
}

void RestDaySource::setInstance(std::shared_ptr<RestDaySource> source) { restDaySourceSlot() = std::move(source); }
