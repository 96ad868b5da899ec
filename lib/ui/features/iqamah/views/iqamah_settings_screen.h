#pragma once

#include "engine/unsaved_edits.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class AppHeaderBand;
class IqamahRepository;
class IqamahSettingsViewModel;
class QScrollArea;
class QVBoxLayout;

// The iqamah settings page: the master switch, the alert and lock-screen
// switches and per-prayer offsets, written only when the user saves. While
// edits are unsaved, leaving it (a way back, quitting) asks first.
class IqamahSettingsScreen final : public QWidget, public UnsavedEditsGuard {
    Q_OBJECT
public:
    static constexpr qint64 savedSnackMs = 2000;
    // Why "Live countdown on lock screen" cannot be switched here.
    static inline const QString liveCountdownUnavailable =
        QStringLiteral("This computer has no lock-screen live countdown; the setting is kept as it is.");

    // The registry's repository unless one is given.
    explicit IqamahSettingsScreen(std::shared_ptr<IqamahRepository> repository = {}, QWidget* parent = nullptr);

    IqamahSettingsViewModel* viewModel() const { return _viewModel; }
    // The header's and the floating save buttons; null while nothing changed.
    QWidget* headerSaveButton() const { return _headerSave; }
    QWidget* floatingSaveButton() const { return _floatingSave; }

    QCoro::Task<> _save();
    bool hasUnsavedEdits() const override;
    // "Discard your changes?": true for discard, false for keep editing (or
    // while the question is already asked).
    QCoro::Task<bool> confirmLeave() override;
    // The header's arrow and the back keys: leaves at once, or asks first while edits are unsaved.
    void goBack();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    void _placeFloatingSave();

    IqamahSettingsViewModel* _viewModel;
    AppHeaderBand* _header;
    QScrollArea* _scroll;
    QWidget* _list;
    QVBoxLayout* _listLayout;
    QWidget* _headerSave = nullptr;
    QWidget* _floatingSave = nullptr;
    bool _backChecked = false;
    bool _askingToLeave = false;
};
