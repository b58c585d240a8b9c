// HandleTable: pooled entries behind integer handles, chained in order of addition.
#pragma once
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace zep {

using Handle = int32_t;
constexpr Handle kNoHandle = -1;

// Payloads are plain values (often pointers); the table never frees what they point
// to. Handles stay valid until removed; the storage moves when it grows, so keep
// handles, never pointers into the table.
template <typename Payload>
class HandleTable {
    static_assert(std::is_trivially_copyable_v<Payload>, "payloads are plain values");

public:
    struct Entry {
        Payload payload;
        uint8_t inUse;
        int32_t next;
        int32_t prev;
    };

    // Drops any old entries and makes `capacity` free ones. -1 when allocation fails.
    int Init(int32_t capacity) {
        if (capacity < 0) return -1;
        std::vector<Entry> fresh;
        if (!Allocate(fresh, capacity)) return -1;
        ChainFree(fresh, 0, capacity);
        entries_.swap(fresh);
        count_ = 0;
        first_ = last_ = -1;
        freeHead_ = capacity > 0 ? 0 : -1;
        return 0;
    }

    Handle Add(const Payload& payload) { return Insert(payload, false); }
    Handle AddFront(const Payload& payload) { return Insert(payload, true); }

    int Remove(Handle handle) {
        if (count_ == 0 || !InUse(handle)) return -1;
        Entry& e = entries_[handle];
        e.inUse = 0;
        if (e.prev >= 0) entries_[e.prev].next = e.next; else first_ = e.next;
        if (e.next >= 0) entries_[e.next].prev = e.prev; else last_ = e.prev;
        e.prev = -1;
        e.next = freeHead_;
        freeHead_ = handle;
        --count_;
        return 0;
    }

    // The payload, or null when the handle is -1, out of range or not in use.
    Payload* Get(Handle handle) { return InUse(handle) ? &entries_[handle].payload : nullptr; }
    const Payload* Get(Handle handle) const { return InUse(handle) ? &entries_[handle].payload : nullptr; }

    void Clear() {
        std::vector<Entry>().swap(entries_);
        count_ = 0;
        first_ = last_ = freeHead_ = -1;
    }

    // Iteration: for (Handle h = t.First(); h != -1; h = t.Next(h)).
    Handle First() const { return first_; }
    Handle Last() const { return last_; }
    Handle Next(Handle handle) const { return InUse(handle) ? entries_[handle].next : -1; }
    Handle Prev(Handle handle) const { return InUse(handle) ? entries_[handle].prev : -1; }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return static_cast<int32_t>(entries_.size()); }
    bool InUse(Handle handle) const {
        return handle >= 0 && handle < Capacity() && entries_[handle].inUse;
    }

private:
    static bool Allocate(std::vector<Entry>& v, int32_t n) {
        try {
            v.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        return true;
    }

    // Chains entries [from, to) as free, in increasing order, ending the chain at -1.
    static void ChainFree(std::vector<Entry>& v, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
            v[i].payload = Payload{};
            v[i].inUse = 0;
            v[i].prev = -1;
            v[i].next = i + 1 < to ? i + 1 : -1;
        }
    }

    Handle Insert(const Payload& payload, bool atFront) {
        if (count_ == Capacity()) {
            // Grow by the current capacity (a table made with capacity 0 grows to 1).
            const int32_t old = Capacity();
            const int64_t wanted = old > 0 ? int64_t{old} * 2 : 1;
            if (wanted > INT32_MAX) return -1;
            std::vector<Entry> grown(entries_);
            if (!Allocate(grown, static_cast<int32_t>(wanted))) return -1;
            ChainFree(grown, old, static_cast<int32_t>(wanted));
            entries_.swap(grown);
            freeHead_ = old;
        }
        const Handle h = freeHead_;
        Entry& e = entries_[h];
        freeHead_ = e.next;
        e.payload = payload;
        e.inUse = 1;
        ++count_;
        if (atFront) {
            e.prev = -1;
            e.next = first_;
            if (first_ >= 0) entries_[first_].prev = h;
            first_ = h;
            if (count_ == 1) last_ = h;
        } else {
            e.next = -1;
            e.prev = last_;
            if (last_ >= 0) entries_[last_].next = h;
            last_ = h;
            if (count_ == 1) first_ = h;
        }
        return h;
    }

    std::vector<Entry> entries_;
    int32_t count_ = 0;
    int32_t first_ = -1;
    int32_t last_ = -1;
    int32_t freeHead_ = -1;
};

}  // namespace zep
