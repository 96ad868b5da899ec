#pragma once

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
// switches and per-prayer offsets, written only when the user saves.
class IqamahSettingsScreen final : public QWidget {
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
    // Unsaved edits and a way back taken: discard and leave, or keep editing.
    QCoro::Task<> confirmLeave();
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
