#pragma once

#include "domain/models/iqamah_config.h"
#include "engine/change_notifier.h"

#include <QCoro/QCoroTask>

#include <memory>

class IqamahRepository;

// The iqamah settings being edited; written only by save().
class IqamahSettingsViewModel final : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int minOffset = 1;
    static constexpr int maxOffset = 120;

    explicit IqamahSettingsViewModel(std::shared_ptr<IqamahRepository> repository, QObject* parent = nullptr);

    const IqamahConfig& config() const { return _config; }
    bool isDirty() const { return _isDirty; }

    void setEnabled(bool value);
    void setNotificationEnabled(bool value);
    void setLiveActivityEnabled(bool value);
    void setPrayerEnabled(const QString& prayer, bool value);
    // Moves one offset by `delta` within 1 to 120.
    void adjustOffset(const QString& prayer, int delta);
    void resetOffsetsToDefaults();
    // A failed write reaches the caller and leaves the page dirty.
    QCoro::Task<> save();

    // What the offsets card shows for a prayer.
    int offsetOf(const QString& prayer) const;
    bool isPrayerOn(const QString& prayer) const;
    bool canDecrease(const QString& prayer) const;
    bool canIncrease(const QString& prayer) const;

    void _update(IqamahConfig config);

private:
    std::shared_ptr<IqamahRepository> _repository;
    IqamahConfig _config;
    bool _isDirty = false;
};
