/*
 * Builds the iqamah settings page from its view model and builds the list anew on each model
 * change, theme change and resize. A control calls a model setter, the model notifies, and
 * _rebuild() replaces the controls with ones showing the new values, so the widgets keep no
 * settings of their own. Save buttons exist only while the model is dirty and run _save(). Leaving
 * goes through goBack() to the navigator, and confirmLeave() puts the question about unsaved
 * edits.
 */
#include "ui/features/iqamah/views/iqamah_settings_screen.h"

#include "app/service_locator.h"
#include "data/repositories/iqamah_repository.h"
#include "data/services/prayer_settings_signal.h"
#include "domain/models/prayer_names.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/alerts_off_note.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/settings_tile.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/iqamah/view_models/iqamah_settings_view_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

AppThemeColors iqamahColors(const QWidget* widget) { return ThemeProvider::of(widget)->colors(); }

// A rounded card row: the icon on a tinted square, title over description, the switch at the right.
class IqamahInfoBanner final : public QWidget {
public:
    // The layout holds only the text. The left margin of 46 keeps clear the icon that paintEvent()
    // draws from x 14 to 34, which leaves 12 px between them; change both together.
    explicit IqamahInfoBanner(const AppThemeColors& colors)
        : _colors(colors)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(46, 12, 14, 12);
        row->addWidget(StyledText::label(QStringLiteral("The iqamah countdown appears on the home screen only after the adhan "
                                                        "time has passed, and disappears once iqamah begins."),
                                         AppTypography::_base(400, 13), colors.textSecondary, {}, true));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 14, ColorUtils::withAlpha(_colors.info, 0.10),
                             ColorUtils::withAlpha(_colors.info, 0.25), 1);
        GlyphIcon::paint(p, QRectF(14, 14, 20, 20), Glyph::named(QStringLiteral("info")), GlyphStyle::regular, _colors.info);
    }

private:
    AppThemeColors _colors;
};

// A small round minus or plus button of the stepper.
class IqamahStepButton final : public TapArea {
public:
    IqamahStepButton(const AppThemeColors& colors, const QString& glyph, const QString& name, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _glyph(glyph)
    {
        setAccessibleName(name);
        setFixedSize(30, 30);
        // The enabled state and the colours in paintEvent() both follow isActive(), so a button
        // that cannot step also looks dimmed. The offsets card passes an empty callback for that
        // case.
        setEnabled(isActive());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor tint = isActive() ? _colors.primary : _colors.textTertiary;
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(tint, isActive() ? 0.12 : 0.08));
        p.drawEllipse(QRectF(rect()));
        // Centred by hand: 7 + 16 + 7 fills the fixed size of 30.
        GlyphIcon::paint(p, QRectF(7, 7, 16, 16), Glyph::named(_glyph), GlyphStyle::regular,
                         isActive() ? tint : ColorUtils::withAlpha(tint, 0.6));
    }

private:
    AppThemeColors _colors;
    QString _glyph;
};

// One row per daily prayer: switch, name, minus, minutes, plus. The card reads the model only
// while it is constructed and never updates itself; a tap changes the model, and the page answers
// the notification with a new card. The callbacks hold a bare model pointer, which works because
// the page owns both the model and the card.
class IqamahOffsetsCard final : public QWidget {
public:
    IqamahOffsetsCard(const AppThemeColors& colors, IqamahSettingsViewModel* model)
        : _colors(colors)
    {
        setObjectName(QStringLiteral("iqamahOffsetsCard"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 6, 16, 6);
        column->setSpacing(0);
        const QStringList prayers = PrayerNames::dailyList();
        for (int i = 0; i < prayers.size(); ++i) {
            // A copy for this row, which the callbacks below capture by value, as they run long
            // after the loop and its list are gone.
            const QString prayer = prayers[i];
            const bool on = model->isPrayerOn(prayer);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("iqamahRow_") + prayer);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 10, 0, 10);
            line->setSpacing(12);
            auto* toggle = new AppSwitch(on, [model, prayer](bool value) { model->setPrayerEnabled(prayer, value); });
            toggle->setAccessibleName(prayer);
            line->addWidget(toggle);
            line->addWidget(StyledText::label(prayer, AppTypography::_base(600, 15), on ? colors.textPrimary : colors.textTertiary), 1);
            const QColor stepperText = on ? colors.textPrimary : colors.textTertiary;
            // The limits are settled here, as the row is built: at 1 minute minus gets an empty
            // callback, at 120 plus does. A prayer that is switched off gets neither step, though
            // its minutes stay visible in the dimmed colour.
            line->addWidget(new IqamahStepButton(colors, QStringLiteral("minus"), QStringLiteral("Decrease ") + prayer,
                model->canDecrease(prayer) ? std::function<void()>([model, prayer] { model->adjustOffset(prayer, -1); })
                                           : std::function<void()>()));
            auto* value = StyledText::label(QString::number(model->offsetOf(prayer)) + QStringLiteral(" min"),
                                            AppTypography::_base(600, 14), stepperText);
            value->setObjectName(QStringLiteral("iqamahOffset_") + prayer);
            value->setAlignment(Qt::AlignCenter);
            // Holds the plus button in place when the text grows, as from "9 min" to "10 min".
            value->setMinimumWidth(64);
            line->addWidget(value);
            line->addWidget(new IqamahStepButton(colors, QStringLiteral("plus"), QStringLiteral("Increase ") + prayer,
                model->canIncrease(prayer) ? std::function<void()>([model, prayer] { model->adjustOffset(prayer, +1); })
                                           : std::function<void()>()));
            column->addWidget(row);
            // Dividers go between rows only, so five rows would get four.
            if (i + 1 < prayers.size()) {
                auto* divider = new QWidget;
                divider->setFixedHeight(1);
                // A plain child widget does not fill itself with its Window colour unless this is
                // on; without it the palette set below would leave no visible line.
                divider->setAutoFillBackground(true);
                QPalette palette = divider->palette();
                palette.setColor(QPalette::Window, ColorUtils::withAlpha(colors.textTertiary, 0.2));
                divider->setPalette(palette);
                column->addWidget(divider);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Painting::roundedBox(p, QRectF(rect()), 16, _colors.backgroundCard);
    }

private:
    AppThemeColors _colors;
};

// The rounded "Save" pill of the header band.
class IqamahHeaderSave final : public TapArea {
public:
    explicit IqamahHeaderSave(std::function<void()> onTap)
        : TapArea(std::move(onTap))
    {
        setAccessibleName(QStringLiteral("Save"));
        setFixedSize(72, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The radius is half the fixed height of 36, which makes both ends full half circles.
        Painting::roundedBox(p, QRectF(rect()), 18, ColorUtils::withAlpha(Qt::white, 0.2));
        p.setPen(Qt::white);
        p.setFont(AppTypography::_base(600, 14).font());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Save"));
    }
};

} // namespace

IqamahSettingsScreen::IqamahSettingsScreen(std::shared_ptr<IqamahRepository> repository, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("IqamahSettingsScreen"));
    if (!repository)
        repository = sl.get<IqamahRepository>();
    // The page is the parent, so the model lives as long as the page. Code that waits on something
    // must check that the page still exists before it uses _viewModel.
    _viewModel = new IqamahSettingsViewModel(std::move(repository), this);
    _header = new AppHeaderBand(QStringLiteral("Iqamah Settings"), QStringLiteral("Countdown & notification timing"),
                                {QColor(0xFF0B1437), QColor(0xFF1E2A6B), QColor(0xFF5A3D8F)});
    _header->setWatermark(QStringLiteral("إِقَامَة"));
    _list = new QWidget;
    _listLayout = new QVBoxLayout(_list);
    _scroll = transparentScrollArea(_list);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(_scroll, 1);
    connect(_viewModel, &ChangeNotifier::changed, this, &IqamahSettingsScreen::_rebuild);
    new ThemeBinding(this, [this] { _rebuild(); });
    UnsavedEdits::provide(this, this);
    // The first fill. _rebuild() uses the model, the header, the scroll area and the list layout
    // without checking them, so they all have to be made before this call and before the change
    // and theme hooks.
    _rebuild();
}

bool IqamahSettingsScreen::hasUnsavedEdits() const { return _viewModel->isDirty(); }

void IqamahSettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_backChecked)
        return;
    // Set before the checks below, so the back handling is decided once, at the first show. A page
    // with nothing to go back to at that moment gets neither the arrow nor the key filter on later
    // shows. It cannot be done in the constructor, where the page may not yet sit in its final
    // window.
    _backChecked = true;
    Navigator* navigator = Navigator::of(this);
    if (!navigator || !navigator->canPop())
        return;
    // Every way back (the back keys reaching the window, the header's arrow) asks first while edits are unsaved.
    if (window() != this)
        window()->installEventFilter(this);
    _header->setLeading(AppHeaderBand::backButton([self = QPointer<IqamahSettingsScreen>(this)] {
        if (self)
            self->goBack();
    }));
}

void IqamahSettingsScreen::goBack()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    navigator->maybePop();
}

bool IqamahSettingsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // This filter sees the window's key presses before the window does. With no unsaved edits it
    // leaves them alone, and the back keys take their usual way.
    if (event->type() == QEvent::KeyPress && _viewModel->isDirty()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Alt: Alt+Left counts as back, Alt+Shift+Left does not.
        const bool back = key->key() == Qt::Key_Escape || (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
        Navigator* navigator = Navigator::of(this);
        // Only while this page is on top: a dialog above it takes the key for itself.
        if (back && navigator && navigator->currentRoute() && navigator->currentRoute()->widget() == this) {
            goBack();
            // Consumes the key, so the window does not handle the same press as well after
            // goBack() has dealt with it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<bool> IqamahSettingsScreen::confirmLeave()
{
    // A second request while the dialog is open is answered with "stay", so repeated back presses
    // do not stack up dialogs.
    if (_askingToLeave)
        co_return false;
    _askingToLeave = true;
    const QPointer<IqamahSettingsScreen> self(this);
    const bool discard = co_await AppDialog::confirm(this, QStringLiteral("Discard your changes?"),
        QStringLiteral("Your iqamah changes are not saved yet. Save them first, or discard them and leave."),
        QStringLiteral("Discard"), QStringLiteral("Keep editing"), true);
    // The page may be destroyed while the dialog waits for its answer. The answer is a local value
    // and can still be returned, but _askingToLeave must not be touched then.
    if (!self)
        co_return discard;
    _askingToLeave = false;
    co_return discard;
}

void IqamahSettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list's insets and the position of the floating button are worked out from the page's
    // size, and _rebuild() renews both.
    _rebuild();
}

void IqamahSettingsScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), iqamahColors(this).background);
}

QCoro::Task<> IqamahSettingsScreen::_save()
{
    const QPointer<IqamahSettingsScreen> self(this);
    // If the write throws, the coroutine ends here: no signal, no snack bar, and the save buttons
    // stay because the model is still dirty. After a write that succeeded the signal goes out even
    // if the page was closed meanwhile; only the snack bar needs the page.
    co_await _viewModel->save();
    // The desktop scheduler plans the iqamah alerts: it plans again.
    PrayerSettingsSignal::instance().raise();
    if (self)
        SnackBar::show(this, QStringLiteral("Iqamah settings saved"), {}, false, savedSnackMs);
}

void IqamahSettingsScreen::_rebuild()
{
    const AppThemeColors colors = iqamahColors(this);
    // A reference into the model, meant for this pass only. The callbacks below capture the model
    // instead, since each edit replaces the config's contents.
    const IqamahConfig& config = _viewModel->config();
    IqamahSettingsViewModel* model = _viewModel;
    // Remembered before the list is emptied and put back at the end, so that flipping a switch far
    // down does not throw the reader to the top.
    const int scrolled = _scroll->verticalScrollBar()->value();

    const bool dirty = _viewModel->isDirty();
    // Shared by the header button and the floating one. A button callback cannot wait for a
    // coroutine, so the save is started through detached(), with a name for it.
    auto save = [this] { detached(_save(), QStringLiteral("iqamah settings save")); };
    _headerSave = dirty ? new IqamahHeaderSave(save) : nullptr;
    _header->setActions(dirty ? QList<QWidget*>{_headerSave} : QList<QWidget*>{});

    // Takes out the old rows before the new ones go in. This often runs inside a tap on one of
    // those rows, since the switch calls the model and the model's notification leads straight
    // here.
    retireLayoutItems(_listLayout);
    const QMarginsF insets = centeredInsets(this, 20, 20, 96);
    _listLayout->setContentsMargins(insets.toMargins());
    _listLayout->setSpacing(12);
    if (QWidget* off = AlertsOffNote::make(colors))
        _listLayout->addWidget(off);
    _listLayout->addWidget(SettingsTile::toggle(colors, QStringLiteral("hourglass"), QStringLiteral("Show Iqamah Countdown"),
        QStringLiteral("Displays time remaining until iqamah on the home screen"), config.enabled,
        [model](bool value) { model->setEnabled(value); }));
    _listLayout->addWidget(new IqamahInfoBanner(colors));
    // With the countdown off, everything below is left out of the page but not out of the config:
    // the notification switch and the offsets come back with their values when it is switched on
    // again.
    if (config.enabled) {
        _listLayout->addWidget(SettingsTile::toggle(colors, QStringLiteral("bell-ringing"), QStringLiteral("Iqamah Notification"),
            QStringLiteral("Send a notification when iqamah time begins"), config.notificationEnabled,
            [model](bool value) { model->setNotificationEnabled(value); }));
        // Shown with its stored value, which is saved unchanged, but it cannot act here.
        auto* liveCountdown = SettingsTile::toggle(colors, QStringLiteral("clock-countdown"),
            QStringLiteral("Live countdown on lock screen"),
            QStringLiteral("Keeps the iqamah countdown on your lock screen between adhan and iqamah - no need to open the app"),
            config.liveActivityEnabled, {});
        liveCountdown->setToolTip(liveCountdownUnavailable);
        liveCountdown->toggleSwitch()->setToolTip(liveCountdownUnavailable);
        _listLayout->addWidget(liveCountdown);
        auto* heading = new QWidget;
        auto* headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(4, 12, 4, 0);
        headingRow->setSpacing(10);
        headingRow->addWidget(StyledText::label(QStringLiteral("Iqamah Offsets"), AppTypography::_base(700, 17), colors.textPrimary));
        auto* arabic = StyledText::label(QStringLiteral("إِقَامَة"), AppArabicTypography::_header(600, 18), colors.primary);
        headingRow->addWidget(arabic);
        headingRow->addStretch();
        _listLayout->addWidget(heading);
        auto* line = StyledText::label(QStringLiteral("Minutes after adhan when iqamah begins at your masjid."),
                                       AppTypography::_base(400, 13), colors.textSecondary, {}, true);
        line->setContentsMargins(4, 0, 4, 0);
        _listLayout->addWidget(line);
        _listLayout->addWidget(new IqamahOffsetsCard(colors, model));
        auto* reset = new AppButton(QStringLiteral("Reset to defaults"), [model] { model->resetOffsetsToDefaults(); });
        reset->setVariant(AppButtonVariant::text);
        _listLayout->addWidget(reset, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so a short list stays at the top and its rows are not spread over
    // the page.
    _listLayout->addStretch();

    // The floating button may be the one being pressed: it goes once the event is done.
    if (_floatingSave) {
        // Hidden at once, because the deletion comes later and the old button would otherwise
        // remain visible beside or under its replacement.
        _floatingSave->hide();
        _floatingSave->deleteLater();
    }
    _floatingSave = nullptr;
    if (dirty) {
        // A child of the page but in no layout, which lets it float over the scroll area. That is
        // also why it has to be positioned by hand, and before show(), or it would first appear in
        // the page's top left corner.
        auto* fab = new AppButton(QStringLiteral("Save"), save, this);
        fab->setIcon(Glyph::named(QStringLiteral("check")));
        fab->setObjectName(QStringLiteral("iqamahFloatingSave"));
        _floatingSave = fab;
        _placeFloatingSave();
        fab->show();
        fab->raise();
    }
    // The scroll bar holds the value within its range, so an offset beyond the end lands at the
    // end.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

void IqamahSettingsScreen::_placeFloatingSave()
{
    if (!_floatingSave)
        return;
    const QSize hint = _floatingSave->sizeHint();
    // Sits 20 px from the right edge and 24 px from the bottom. On a page of 800 by 600 a button
    // of 120 by 40 goes to x 660, y 536.
    _floatingSave->setGeometry(width() - hint.width() - 20, height() - hint.height() - 24, hint.width(), hint.height());
}
