#pragma once
// A hash index from names to the numbered items (roster lines, players read from a file) that
// carry them, kept small so that a million names cost little: open addressing over slots of an
// item number and a tag (the high half of the name's hash), which lets a lookup pass other
// names without reading their items, which lie all over a large list's memory. Each name is
// indexed once, under the first item added with it; an item whose name is empty is not
// indexed. The items keep the names: `nameOf(item)` gives an item's name.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tolvek {

class NameIndex {
public:
    static std::size_t HashOf(std::string_view name) {
        return std::hash<std::string_view>{}(name);
    }

    // Empties the index and gives it room for `items` names, at most half of its slots used.
    void Reset(std::size_t items) { Clear(std::max<std::size_t>(16, std::bit_ceil(items * 2))); }

    // True when `more` names more would fill more than half of the slots.
    bool Full(std::size_t more = 1) const { return (used_ + more) * 2 > slots_.size(); }
    std::size_t SlotCount() const { return slots_.size(); }

    // The item indexed under `name` (whose hash is `hash`); none when there is none.
    template <class NameOf>
    std::optional<std::size_t> Find(std::string_view name, std::size_t hash,
                                    const NameOf& nameOf) const {
        if (slots_.empty()) {
            return std::nullopt;
        }
        const std::uint32_t tag = TagOf(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask; slots_[slot].item != 0; slot = (slot + 1) & mask) {
            const Slot& at = slots_[slot];
            if (at.item != kRemoved && at.tag == tag && nameOf(at.item - 1) == name) {
                return at.item - 1;
            }
        }
        return std::nullopt;
    }

    // Indexes `item` under `name` unless an earlier item has that name; returns that one then.
    // The slots must not be full.
    template <class NameOf>
    std::optional<std::size_t> FirstOrAdd(std::size_t item, std::string_view name,
                                          std::size_t hash, const NameOf& nameOf) {
        const std::uint32_t tag = TagOf(hash);
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        for (; slots_[slot].item != 0; slot = (slot + 1) & mask) {
            const Slot& at = slots_[slot];
            if (at.item != kRemoved && at.tag == tag && nameOf(at.item - 1) == name) {
                return at.item - 1;
            }
        }
        slots_[slot] = {static_cast<std::uint32_t>(item + 1), tag};
        ++used_;
        return std::nullopt;
    }

    // Indexes items `first` to `end` - 1 in order. The slots of a large table are far apart in
    // memory: a batch of names is hashed first and their slots asked for early, so that the
    // waits for memory overlap.
    template <class NameOf>
    void AddAll(std::size_t first, std::size_t end, const NameOf& nameOf) {
        constexpr std::size_t kBatch = 16;
        std::string_view names[kBatch];
        std::size_t hashes[kBatch];
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t batch = first; batch < end; batch += kBatch) {
            const std::size_t n = std::min(kBatch, end - batch);
            for (std::size_t i = 0; i < n; ++i) {
                names[i] = nameOf(batch + i);
                hashes[i] = HashOf(names[i]);
#if defined(__GNUC__)
                __builtin_prefetch(&slots_[hashes[i] & mask]);
#endif
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (!names[i].empty()) {
                    FirstOrAdd(batch + i, names[i], hashes[i], nameOf);
                }
            }
        }
    }

    // Item `removed` is gone and every later item moved down by one (`count` items are left).
    // Renumbering the slots costs one pass over them, far less than hashing every name again;
    // the removed item's name goes to the next item that has it, if any.
    template <class NameOf>
    void Remove(std::size_t removed, std::string_view name, std::size_t count,
                const NameOf& nameOf) {
        std::optional<std::size_t> removedSlot;
        for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
            std::uint32_t& value = slots_[slot].item;
            if (value == 0 || value == kRemoved) {
                continue;
            }
            if (value - 1 > removed) {
                --value;
            } else if (value - 1 == removed) {
                removedSlot = slot;
            }
        }
        if (!removedSlot) {
            return;  // an earlier item had its name, or it had none
        }
        // A removed slot keeps the probe chains of other names unbroken.
        slots_[*removedSlot].item = kRemoved;
        for (std::size_t item = removed; item < count; ++item) {
            if (nameOf(item) == name) {
                slots_[*removedSlot].item = static_cast<std::uint32_t>(item + 1);
                return;
            }
        }
    }

    // Item `inserted` is new and every item from there on moved up by one; the slots must not
    // be full. One pass renumbers them, as Remove does; the new item takes its name over from
    // a later item that had it.
    template <class NameOf>
    void Insert(std::size_t inserted, std::string_view name, const NameOf& nameOf) {
        for (Slot& slot : slots_) {
            if (slot.item != 0 && slot.item != kRemoved && slot.item - 1 >= inserted) {
                ++slot.item;
            }
        }
        if (name.empty()) {
            return;
        }
        const std::size_t hash = HashOf(name);
        const std::uint32_t tag = TagOf(hash);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask; slots_[slot].item != 0; slot = (slot + 1) & mask) {
            Slot& at = slots_[slot];
            if (at.item != kRemoved && at.tag == tag && nameOf(at.item - 1) == name) {
                if (at.item - 1 > inserted) {
                    at.item = static_cast<std::uint32_t>(inserted + 1);
                }
                return;
            }
        }
        FirstOrAdd(inserted, name, hash, nameOf);
    }

private:
    struct Slot {
        std::uint32_t item = 0;  // item + 1; 0 marks an empty slot
        std::uint32_t tag = 0;
    };
    // A slot whose item was removed: probing goes on past it.
    static constexpr std::uint32_t kRemoved = 0xFFFFFFFF;

    // The slot index takes the hash's low bits, the tag its high ones.
    static std::uint32_t TagOf(std::size_t hash) {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }

    void Clear(std::size_t slotCount) {
        slots_.assign(slotCount, Slot{});
        used_ = 0;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace tolvek
