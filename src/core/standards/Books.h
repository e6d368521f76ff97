#pragma once
// Applied standards: one TBook per delivery standard at one revision.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veritan {

struct TBook {
    std::string Name;      // the standard's name (root attribute Name of its FolderProperty.XML)
    std::string History;   // revision text (root attribute History)
    std::string XMLName;   // top management file; set only for the standard chosen in the set-up wizard
    std::uint8_t Kind = 0; // standard code; 0 means none

    void Assign(const TBook& source) { *this = source; }
};

// Owning, ordered list of books.
class TBooks {
public:
    TBooks() = default;
    TBooks(const TBooks&) = delete;
    TBooks& operator=(const TBooks&) = delete;
    TBooks(TBooks&&) noexcept = default;
    TBooks& operator=(TBooks&&) noexcept = default;

    std::size_t Count() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    TBook& Items(std::size_t i) { return *m_items.at(i); }
    const TBook& Items(std::size_t i) const { return *m_items.at(i); }

    // Appends a new, empty book and returns it.
    TBook& Add();
    // Takes ownership of the book and returns it.
    TBook& Add(std::unique_ptr<TBook> book);
    void Clear() { m_items.clear(); }
    void Delete(std::size_t i);
    // Replaces the content by copies of the source's books.
    void Assign(const TBooks& source);

    // The first book of that code; nullptr when none.
    TBook* FindByKind(std::uint8_t kind);
    const TBook* FindByKind(std::uint8_t kind) const;

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<std::unique_ptr<TBook>> m_items;
};

} // namespace veritan
