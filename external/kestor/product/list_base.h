// Ordered list that owns its items; items are added as clones.
#pragma once

#include <cstddef>
#include <vector>

namespace Kestor::Product {

template <class T> class CListBase {
public:
    CListBase() = default;
    CListBase(const CListBase& other) { CopyFrom(other); }
    CListBase& operator=(const CListBase& other)
    {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~CListBase() { Clear(); }

    // Appends a clone of the item.
    void Add(const T& item) { m_items.push_back(item.Clone()); }
    std::size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    T& operator[](std::size_t i) { return *m_items[i]; }
    const T& operator[](std::size_t i) const { return *m_items[i]; }
    void Clear()
    {
        for (T* item : m_items)
            delete item;
        m_items.clear();
    }

protected:
    // Deletes the item at the position and closes the gap.
    void RemoveAt(std::size_t i)
    {
        delete m_items[i];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    }

private:
    void CopyFrom(const CListBase& other)
    {
        m_items.reserve(other.m_items.size());
        for (const T* item : other.m_items)
            m_items.push_back(item->Clone());
    }

    std::vector<T*> m_items;
};

} // namespace Kestor::Product
