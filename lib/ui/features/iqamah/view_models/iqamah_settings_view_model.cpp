/*
 * Edits a private copy of the iqamah settings, read from the repository once at construction. Each
 * setter builds a changed copy and hands it to _update(), which stores it, marks the model dirty
 * and notifies; only save() writes it back.
 */
#include "ui/features/iqamah/view_models/iqamah_settings_view_model.h"

#include "data/repositories/iqamah_repository.h"

#include <QPointer>

#include <algorithm>

IqamahSettingsViewModel::IqamahSettingsViewModel(std::shared_ptr<IqamahRepository> repository, QObject* parent)
    : ChangeNotifier(parent)
    , _repository(std::move(repository))
    , _config(_repository->getConfig())
{
}

void IqamahSettingsViewModel::_update(IqamahConfig config)
{
    _config = std::move(config);
    _isDirty = true;
    notifyListeners();
}

void IqamahSettingsViewModel::setEnabled(bool value) { _update(_config.copyWith(value)); }

// copyWith() takes its fields by position (enabled, live activity, notification, offsets, prayer
// switches), and the setters pass {} for a field they mean to leave alone.
void IqamahSettingsViewModel::setNotificationEnabled(bool value) { _update(_config.copyWith({}, {}, value)); }

void IqamahSettingsViewModel::setLiveActivityEnabled(bool value) { _update(_config.copyWith({}, value)); }

void IqamahSettingsViewModel::setPrayerEnabled(const QString& prayer, bool value)
{
    QMap<QString, bool> switches = _config.prayerEnabled;
    switches.insert(prayer, value);
    _update(_config.copyWith({}, {}, {}, {}, switches));
}

void IqamahSettingsViewModel::adjustOffset(const QString& prayer, int delta)
{
    QMap<QString, int> offsets = _config.offsets;
    // Starts from offsetOf(), so a prayer with no stored offset steps from its default; 119 with a
    // delta of 5 is held at 120.
    offsets.insert(prayer, std::clamp(offsetOf(prayer) + delta, minOffset, maxOffset));
    _update(_config.copyWith({}, {}, {}, offsets));
}

void IqamahSettingsViewModel::resetOffsetsToDefaults()
{
    _update(_config.copyWith({}, {}, {}, IqamahConfig::defaultOffsets()));
}

QCoro::Task<> IqamahSettingsViewModel::save()
{
    // The write may outlast the model: the local repository pointer keeps the repository alive,
    // and self tells whether members may still be touched.
    const QPointer<IqamahSettingsViewModel> self(this);
    const std::shared_ptr<IqamahRepository> repository = _repository;
    co_await repository->saveConfig(_config);
    if (!self)
        co_return;
    _isDirty = false;
    notifyListeners();
}

int IqamahSettingsViewModel::offsetOf(const QString& prayer) const
{
    return _config.offsets.value(prayer, IqamahConfig::defaultOffset(prayer));
}

bool IqamahSettingsViewModel::isPrayerOn(const QString& prayer) const { return _config.prayerEnabled.value(prayer, true); }

bool IqamahSettingsViewModel::canDecrease(const QString& prayer) const
{
    return isPrayerOn(prayer) && offsetOf(prayer) > minOffset;
}

bool IqamahSettingsViewModel::canIncrease(const QString& prayer) const
{
    return isPrayerOn(prayer) && offsetOf(prayer) < maxOffset;
}
