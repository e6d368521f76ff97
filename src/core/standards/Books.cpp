/*
 * Owns TBook objects through unique_ptrs in the order they were added, with adding, deleting by
 * index, deep copying and lookup by Kind.
 */
#include "standards/Books.h"

#include <stdexcept>

namespace veritan {

TBook& TBooks::Add() {
    return Add(std::make_unique<TBook>());
}

// A null book throws, and the returned reference points at the stored book.
TBook& TBooks::Add(std::unique_ptr<TBook> book) {
    if (!book)
        throw std::invalid_argument("TBooks::Add: no book");
    m_items.push_back(std::move(book));
    return *m_items.back();
}

// Books after the deleted one move down one index.
void TBooks::Delete(std::size_t i) {
    if (i >= m_items.size())
        throw std::out_of_range("TBooks::Delete: index out of range");
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
}

// The self-check is needed because clear would destroy the source's books before they were copied.
void TBooks::Assign(const TBooks& source) {
    if (&source == this)
        return;
    m_items.clear();
    for (const auto& book : source.m_items)
        m_items.push_back(std::make_unique<TBook>(*book));
}

// Returns the first book in order with that Kind.
TBook* TBooks::FindByKind(std::uint8_t kind) {
    for (auto& book : m_items)
        if (book->Kind == kind)
            return book.get();
    return nullptr;
}

const TBook* TBooks::FindByKind(std::uint8_t kind) const {
    return const_cast<TBooks*>(this)->FindByKind(kind);
}

} // namespace veritan
