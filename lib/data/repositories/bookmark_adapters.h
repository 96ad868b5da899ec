#pragma once

#include "domain/models/bookmark_category.h"
#include "domain/models/bookmark_item.h"
#include "platform/box_store/box_adapter.h"

// Both records are written as their field count followed by (field number,
// value) pairs in field order, so a record cut short or missing a field is
// refused on read instead of coming back half empty.
class BookmarkItemAdapter final : public BoxAdapter<BookmarkItem> {
public:
    int typeId() const override { return BookmarkItem::typeId; }
    nlohmann::json write(const BookmarkItem& item) const override;
    BookmarkItem read(const nlohmann::json& data) const override;
};

class BookmarkCategoryAdapter final : public BoxAdapter<BookmarkCategory> {
public:
    int typeId() const override { return BookmarkCategory::typeId; }
    nlohmann::json write(const BookmarkCategory& category) const override;
    BookmarkCategory read(const nlohmann::json& data) const override;
};
