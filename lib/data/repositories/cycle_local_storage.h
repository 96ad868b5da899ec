#pragma once

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

// The stored rest periods: a JSON array of objects as text under
// "menstrual_cycles" in the preference store, opened afresh on every call.
class CycleLocalStorage {
public:
    static constexpr const char* preferenceKey = "menstrual_cycles";

    // The stored array; an empty array when the key is absent. Fails when the
    // value is not text, not JSON or not an array.
    QCoro::Task<nlohmann::ordered_json> readCycles();
    // Stores the array as JSON text; a failing store reaches the caller.
    QCoro::Task<> writeCycles(nlohmann::ordered_json cycles);
    // The stored value cannot be read: its text is kept in a file beside the
    // store, the key is removed and the user is told once.
    void setAsideUnreadable(const QString& reason);
};
