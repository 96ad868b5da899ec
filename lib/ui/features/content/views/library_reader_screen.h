#pragma once

#include "ui/features/content/view_models/library_reader_view_model.h"
#include "ui/features/content/views/reader_screen_base.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

// The dua reader and the feeling reader: one dua per page with a floating bar,
// or all of them in one list; text size by slider or Ctrl+wheel.
class QLabel;

class LibraryReaderScreen final : public ReaderScreenBase {
    Q_OBJECT
public:
    // `name`: the raw dua category, or the bare feeling name. Services default to the registry's.
    LibraryReaderScreen(LibraryReaderKind kind, QString name, std::optional<qint64> duaId, bool exact,
        std::optional<LibraryReaderViewModel::Services> services = std::nullopt, QWidget* parent = nullptr);
    ~LibraryReaderScreen() override;

    LibraryReaderViewModel* viewModel() const { return _model; }

    QCoro::Task<> showSettings() override;
    QCoro::Task<> toggleBookmark(int index);
    QCoro::Task<> share(int index);
    QCoro::Task<> retry();

protected:
    void stepFontSize(int steps) override;
    void themeChanged() override;

private:
    void _onModelChanged();
    void _rebuildBody();
    QWidget* _content(const ReaderDua& dua) const;
    QLabel* _helpLine() const;
    QWidget* _actionBar();
    QCoro::Task<> _showCategoryPicker(ReaderDua dua);

    LibraryReaderViewModel* _model;
    // What the body was last built from, so that a size step does not rebuild the pager twice.
    struct Built {
        int load = -1;
        bool scroll = false;
        double size = 0;
        bool arabic = true;
        qsizetype count = -1;
        bool operator==(const Built&) const = default;
    } _built;
};
