/*
 * Puts up the four dialogs that add or edit a tasbih or a category. Each entry point creates a
 * TasbihFormDialog, adds its fields and then calls open() with a validator and a save coroutine;
 * open() measures the form, so the fields must come first. Pressing the save button validates,
 * locks both buttons and awaits the save. Success closes the dialog, then runs onSaved and the
 * haptic tap; failure shows a snack bar and leaves the dialog open. The form object dies with its
 * dialog, so the save checks the dialog before touching it again.
 */
#include "ui/features/tasbih/views/tasbih_dialogs.h"

#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/haptics/haptics.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/tasbih/view_models/tasbih_forms.h"
#include "ui/features/tasbih/views/tasbih_kit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using TasbihForms::CategoryForm;
using TasbihForms::ItemForm;

// The fields of one form, their error lines, and the save frame shared by the four dialogs.
class TasbihFormDialog final : public QObject {
public:
    TasbihFormDialog(TasbihDialogs::Context context, QString title, QString saveLabel, QString errorText)
        : _context(std::move(context))
        , _title(std::move(title))
        , _saveLabel(std::move(saveLabel))
        , _errorText(std::move(errorText))
        , _form(new QWidget)
        , _column(new QVBoxLayout(_form))
    {
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(4);
        _colors = ThemeProvider::of(_context.screen)->colors();
    }

    QLineEdit* addLine(const QString& key, const QString& label, const QString& hint, const QString& value)
    {
        auto* field = new QLineEdit(value);
        field->setPlaceholderText(hint);
        _addField(key, label, field);
        return field;
    }
    QPlainTextEdit* addLines(const QString& key, const QString& label, const QString& hint, const QString& value)
    {
        auto* field = new QPlainTextEdit(value);
        field->setPlaceholderText(hint);
        field->setFixedHeight(58); // two lines
        // Tab moves on to the next field; the editor would otherwise insert a tab character.
        field->setTabChangesFocus(true);
        _addField(key, label, field);
        return field;
    }
    QComboBox* addChoice(const QString& key, const QString& label)
    {
        auto* field = new QComboBox;
        // A long category name is elided in the box: it must not widen the dialog past the window.
        field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        field->setMinimumContentsLength(12);
        _addField(key, label, field);
        return field;
    }
    // Shows each field's message under it; answers whether all passed.
    bool showErrors(const QHash<QString, QString>& errors)
    {
        // Walks the form's own error lines, not the given messages, so each line is refreshed and
        // one without an entry is cleared and counts as passed. A message under a key the form
        // does not have is neither shown nor counted.
        bool ok = true;
        for (auto it = _errors.begin(); it != _errors.end(); ++it) {
            const QString message = errors.value(it.key());
            it.value()->setText(message);
            it.value()->setVisible(!message.isEmpty());
            StyledText::apply(it.value(), AppTypography::_base(400, 12), _colors.error);
            ok = ok && message.isEmpty();
        }
        return ok;
    }

    // Builds and shows the dialog; `save` runs when the save button is pressed.
    AppDialog* open(std::function<bool()> validate, std::function<QCoro::Task<>()> work)
    {
        _validate = std::move(validate);
        _work = std::move(work);
        _column->addStretch();
        QScrollArea* scroll = transparentScrollArea(_form);
        // A short form gets its own height plus 8 px, a long one stops at 420 and scrolls: a hint
        // of 200 gives 208, a hint of 600 gives 420.
        scroll->setMinimumHeight(std::min(420, _form->sizeHint().height() + 8));
        _cancel = new AppButton(QStringLiteral("Cancel"));
        _cancel->setVariant(AppButtonVariant::text);
        _save = new AppButton(_saveLabel);
        _dialog = new AppDialog(_title, scroll, {_cancel, _save}, _context.screen);
        // The dialog owns this object from here on. The entry points create it with new and do not
        // delete it, and the button callbacks capture it.
        setParent(_dialog);
        _setSaving(false);
        // Hidden explicitly, because Qt shows child widgets along with their window unless they
        // were hidden beforehand.
        for (QLabel* error : std::as_const(_errors))
            error->hide();
        // Deletion is deferred because finish() is called from a button handler and from
        // _saveNow(), which are still running then.
        QObject::connect(_dialog, &AppDialog::finished, _dialog, &QObject::deleteLater);
        _dialog->show();
        _dialog->raise();
        return _dialog;
    }

private:
    // The key must be unique within the form: a repeated one would replace the earlier label in
    // _errors, and showErrors() could no longer reach it. The key "name" gives the object names
    // tasbihField_name and tasbihError_name.
    void _addField(const QString& key, const QString& label, QWidget* field)
    {
        field->setObjectName(QStringLiteral("tasbihField_") + key);
        field->setAccessibleName(label);
        auto* caption = StyledText::label(label, AppTypography::_base(600, 13), _colors.textSecondary);
        // Tested before the insert below, so just the first caption goes without the 10 px gap.
        caption->setContentsMargins(0, _fields.isEmpty() ? 0 : 10, 0, 2);
        _column->addWidget(caption);
        _column->addWidget(field);
        auto* error = new QLabel;
        error->setObjectName(QStringLiteral("tasbihError_") + key);
        error->setTextFormat(Qt::PlainText);
        _column->addWidget(error);
        _fields.insert(key, field);
        _errors.insert(key, error);
    }

    // While a save runs both buttons hold an empty callback, so a second press starts no other
    // save and Cancel does not close the dialog. Passing false puts the handlers back.
    void _setSaving(bool saving)
    {
        _save->setLoading(saving);
        _save->setOnPressed(saving ? std::function<void()>() : [this] { detached(_saveNow(), QStringLiteral("tasbih form save")); });
        _cancel->setOnPressed(saving ? std::function<void()>() : [this] { _dialog->finish(false); });
    }

    QCoro::Task<> _saveNow()
    {
        if (!_validate())
            co_return;
        _setSaving(true);
        // What is needed after the await is copied into the coroutine frame, because this object
        // can be destroyed with the dialog while the save is suspended. Reading a member to find
        // that out would already be invalid.
        const QPointer<AppDialog> dialog(_dialog);
        const QPointer<QWidget> screen(_context.screen);
        const TasbihDialogs::Context context = _context;
        const QString errorText = _errorText;
        const QColor errorColor = _colors.error;
        // Stored rather than handled in the catch block, so that the check for a closed dialog
        // comes first for both outcomes.
        std::exception_ptr failure;
        try {
            co_await _work();
        } catch (...) {
            failure = std::current_exception();
        }
        // A finished dialog can still exist, hidden, until its deferred deletion runs, so the
        // pointer alone does not tell.
        if (!dialog || dialog->isHidden())
            co_return; // dismissed meanwhile: the outcome has no one to tell
        if (failure) {
            if (screen)
                SnackBar::show(screen, errorText + GuardedZone::describe(failure), errorColor, true);
            // The typed text stays in place and the buttons work again for another try. Members
            // may be used here because the dialog, their owner, was just found alive.
            _setSaving(false);
            co_return;
        }
        // From here on just the local copies are used, so nothing depends on what onSaved does to
        // this object.
        dialog->finish(true);
        if (context.onSaved)
            context.onSaved();
        if (context.haptics)
            context.haptics->lightImpact();
    }

    TasbihDialogs::Context _context;
    QString _title;
    QString _saveLabel;
    QString _errorText;
    // Declared ahead of _column, which is built on it: members are initialised in declaration
    // order.
    QWidget* _form;
    QVBoxLayout* _column;
    AppThemeColors _colors;
    QHash<QString, QWidget*> _fields;
    QHash<QString, QLabel*> _errors;
    AppButton* _cancel = nullptr;
    AppButton* _save = nullptr;
    AppDialog* _dialog = nullptr;
    std::function<bool()> _validate;
    std::function<QCoro::Task<>()> _work;
};

// Bare pointers to widgets that the form owns; copies stay valid as long as the dialog lives.
struct ItemFields {
    QLineEdit* name;
    QLineEdit* arabic;
    QLineEdit* english;
    QComboBox* category;
    QLineEdit* target;
    QPlainTextEdit* description;

    // The category is the id stored as item data, not the shown name, and comes out empty when
    // nothing is selected. The target is passed on as unparsed text.
    ItemForm read() const
    {
        return ItemForm{name->text(), arabic->text(), english->text(), category->currentData().toString(), target->text(),
                        description->toPlainText()};
    }
};

// A null item means a new tasbih: the fields start empty, apart from a target of 33 and the first
// category.
ItemFields addItemFields(TasbihFormDialog& form, const QList<TasbihCategory>& categories, const TasbihItem* item)
{
    ItemFields fields;
    fields.name = form.addLine(QStringLiteral("name"), QStringLiteral("Name"),
                               item ? QStringLiteral("e.g., SubhanAllah") : QStringLiteral("e.g., Astaghfirullah"),
                               item ? item->name : QString());
    fields.arabic = form.addLine(QStringLiteral("arabic"), QStringLiteral("Arabic Text (Optional)"),
                                 QStringLiteral("e.g., سبحان الله"), item ? item->arabicText : QString());
    fields.arabic->setFont(TasbihKit::arabicTextFont(18));
    fields.english = form.addLine(QStringLiteral("english"), QStringLiteral("English Translation (Optional)"),
                                  QStringLiteral("e.g., Glory be to Allah"), item ? item->englishText : QString());
    fields.category = form.addChoice(QStringLiteral("category"), QStringLiteral("Category"));
    for (const TasbihCategory& category : categories)
        fields.category->addItem(category.name, category.id);
    // findData() answers -1 for an id not in the list, which leaves the box without a selection.
    // That happens when there are no categories or the item's own is not among those passed.
    const QString chosen = item ? item->categoryId : (categories.isEmpty() ? QString() : categories.first().id);
    fields.category->setCurrentIndex(fields.category->findData(chosen));
    fields.target = form.addLine(QStringLiteral("target"), QStringLiteral("Target Count"), QStringLiteral("33"),
                                 item ? QString::number(item->targetCount) : QStringLiteral("33"));
    // Only a hint for on-screen keyboards: other characters can still be typed, so the text has to
    // be validated.
    fields.target->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fields.description = form.addLines(QStringLiteral("description"), QStringLiteral("Description (Optional)"),
                                       item ? QStringLiteral("e.g., Count your dhikr") : QStringLiteral("e.g., Recite after every prayer"),
                                       item ? item->description.value_or(QString()) : QString());
    return fields;
}

// The check reads the fields anew at each call. Arabic text, translation and description have no
// entry here and so pass.
std::function<bool()> itemValidator(TasbihFormDialog* form, ItemFields fields)
{
    return [form, fields] {
        const TasbihForms::ItemErrors errors = TasbihForms::validate(fields.read());
        return form->showErrors({{QStringLiteral("name"), errors.name},
                                 {QStringLiteral("category"), errors.category},
                                 {QStringLiteral("target"), errors.target}});
    };
}

struct CategoryFields {
    QLineEdit* name;
    QPlainTextEdit* description;
    QComboBox* icon;

    CategoryForm read() const { return CategoryForm{name->text(), description->toPlainText(), icon->currentData().toString()}; }
};

CategoryFields addCategoryFields(TasbihFormDialog& form, const TasbihCategory* category)
{
    CategoryFields fields;
    fields.name = form.addLine(QStringLiteral("name"), QStringLiteral("Category Name"), QStringLiteral("e.g., After Fajr"),
                               category ? category->name : QString());
    fields.description = form.addLines(QStringLiteral("description"), QStringLiteral("Description (Optional)"),
                                       QStringLiteral("e.g., Dhikr to recite after Fajr"),
                                       category ? category->description : QString());
    fields.icon = form.addChoice(QStringLiteral("icon"), QStringLiteral("Icon"));
    for (const TasbihKit::IconChoice& choice : TasbihKit::iconChoices()) {
        // 40 device pixels at a ratio of 2 make a 20 by 20 logical canvas, hence the 20 px square
        // painted below.
        QPixmap glyph(40, 40);
        glyph.setDevicePixelRatio(2);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        TasbihKit::paintCategoryGlyph(painter, QRectF(0, 0, 20, 20), choice.name, ThemeProvider::of(fields.icon)->colors().primary);
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        fields.icon->addItem(QIcon(glyph), choice.label, choice.name);
    }
    // An icon outside the choices starts with none shown and is kept unless one is picked.
    const QString icon = category ? category->icon : QStringLiteral("radio_button_checked");
    fields.icon->setCurrentIndex(fields.icon->findData(icon));
    return fields;
}

std::function<bool()> categoryValidator(TasbihFormDialog* form, CategoryFields fields)
{
    return [form, fields] { return form->showErrors({{QStringLiteral("name"), TasbihForms::validateCategoryName(fields.name->text())}}); };
}

} // namespace

namespace TasbihDialogs {

AppDialog* showAddTasbih(const Context& context, const QList<TasbihCategory>& categories)
{
    auto* form = new TasbihFormDialog(context, QStringLiteral("Add Custom Tasbih"), QStringLiteral("Add"),
                                      QStringLiteral("Error adding tasbih: "));
    const ItemFields fields = addItemFields(*form, categories, nullptr);
    const std::shared_ptr<TasbihRepository> repository = context.repository;
    // Fields and clock are read when a save starts, not when the dialog opens. The lambda holds
    // its own share of the repository, as context is a reference that may be gone by then.
    return form->open(itemValidator(form, fields),
                      [fields, repository] { return TasbihForms::addTasbih(repository, fields.read(), AppClock::nowMs()); });
}

AppDialog* showEditTasbih(const Context& context, const TasbihItem& item, const QList<TasbihCategory>& categories)
{
    auto* form = new TasbihFormDialog(context, QStringLiteral("Edit Tasbih"), QStringLiteral("Save"),
                                      QStringLiteral("Error updating tasbih: "));
    const ItemFields fields = addItemFields(*form, categories, &item);
    const std::shared_ptr<TasbihRepository> repository = context.repository;
    // The item is captured by value: the reference need not outlast this call, and the save takes
    // the original alongside the edited fields.
    return form->open(itemValidator(form, fields),
                      [fields, repository, item] { return TasbihForms::updateTasbih(repository, item, fields.read()); });
}

AppDialog* showAddCategory(const Context& context)
{
    auto* form = new TasbihFormDialog(context, QStringLiteral("Add New Category"), QStringLiteral("Add"),
                                      QStringLiteral("Error adding category: "));
    const CategoryFields fields = addCategoryFields(*form, nullptr);
    const std::shared_ptr<TasbihRepository> repository = context.repository;
    // Each attempt reads the fields and the clock again, so a retry carries the corrected text and
    // a fresh time.
    return form->open(categoryValidator(form, fields),
                      [fields, repository] { return TasbihForms::addCategory(repository, fields.read(), AppClock::nowMs()); });
}

AppDialog* showEditCategory(const Context& context, const TasbihCategory& category)
{
    auto* form = new TasbihFormDialog(context, QStringLiteral("Edit Category"), QStringLiteral("Save"),
                                      QStringLiteral("Error updating category: "));
    const CategoryFields fields = addCategoryFields(*form, &category);
    const std::shared_ptr<TasbihRepository> repository = context.repository;
    // Just the id is kept for the save; the new values come from the form.
    const QString id = category.id;
    return form->open(categoryValidator(form, fields),
                      [fields, repository, id] { return TasbihForms::updateCategory(repository, id, fields.read()); });
}

} // namespace TasbihDialogs
