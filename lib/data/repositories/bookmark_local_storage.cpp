/*
 * Looks up the box on each call, in the given store or the app-wide one.
 */
#include "data/repositories/bookmark_local_storage.h"

#include "platform/box_store/box_store.h"

BookmarkLocalStorage::BookmarkLocalStorage(BoxStore* store)
    : _store(store)
{
}

Box& BookmarkLocalStorage::box() const { return (_store ? *_store : BoxStore::instance()).box(boxName); }
