/*
 * Stands in for libjpeg's whole-picture coefficient arrays with a ring of `capacity` iMCU rows per
 * component, through the memory manager's method table. The constructor copies the original
 * manager and then installs request, realize and access. request records each array's shape.
 * realize lets the original manager realize whatever else was requested, then allocates the rings.
 * access maps each requested iMCU row to its ring slot; when the decoder moves on a row, it hands
 * the finished row to on_row and clears the slot for reuse. row() finds blocks with the same slot
 * arithmetic.
 */
#include "platform/picture_codecs/jpeg_coefficient_band.h"

#include <cstring>

namespace platform {

bool has_single_scan(const jpeg_decompress_struct& cinfo) {
    return !cinfo.progressive_mode && cinfo.comps_in_scan == cinfo.num_components;
}

// One component's stand-in for its whole-picture array: `capacity` iMCU rows of blocks.
struct CoefficientBand::Array {
    JDIMENSION blocks_per_row, rows, rows_per_imcu;
    JBLOCKROW storage;
    JBLOCKROW* pointers;  // what access hands out
};

CoefficientBand::CoefficientBand(jpeg_decompress_struct& cinfo, int capacity,
                                 std::function<void(int)> on_row)
    : cinfo_(cinfo), saved_(*cinfo.mem), capacity_(capacity), on_row_(std::move(on_row)) {
    cinfo.client_data = this;
    cinfo.mem->request_virt_barray = request;
    cinfo.mem->realize_virt_arrays = realize;
    cinfo.mem->access_virt_barray = access;
}

CoefficientBand& CoefficientBand::of(j_common_ptr cinfo) {
    return *static_cast<CoefficientBand*>(cinfo->client_data);
}

jvirt_barray_ptr CoefficientBand::request(j_common_ptr cinfo, int pool, boolean,
                                          JDIMENSION blocks_per_row, JDIMENSION rows,
                                          JDIMENSION max_access) {
    CoefficientBand& band = of(cinfo);
    // There is one slot per component, and max_access is kept as the block rows per iMCU, so zero
    // is refused.
    if (band.array_count_ == MAX_COMPONENTS || max_access == 0)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    auto* array = static_cast<Array*>(cinfo->mem->alloc_small(cinfo, pool, sizeof(Array)));
    *array = {blocks_per_row, rows, max_access, nullptr, nullptr};
    band.arrays_[band.array_count_++] = array;
    return reinterpret_cast<jvirt_barray_ptr>(array);
}

void CoefficientBand::realize(j_common_ptr cinfo) {
    CoefficientBand& band = of(cinfo);
    // Arrays requested through the original method are realized there. The band's own arrays are
    // never passed to it.
    band.saved_.realize_virt_arrays(cinfo);  // whatever else was asked for
    for (int i = 0; i < band.array_count_; ++i) {
        Array& a = *band.arrays_[i];
        // For example, capacity 3 and two block rows per iMCU give six block rows of storage per
        // component.
        const size_t rows = static_cast<size_t>(band.capacity_) * a.rows_per_imcu;
        a.storage = static_cast<JBLOCKROW>(
            cinfo->mem->alloc_large(cinfo, JPOOL_IMAGE, rows * a.blocks_per_row * sizeof(JBLOCK)));
        a.pointers = static_cast<JBLOCKROW*>(
            cinfo->mem->alloc_small(cinfo, JPOOL_IMAGE, a.rows_per_imcu * sizeof(JBLOCKROW)));
    }
}

JBLOCKARRAY CoefficientBand::access(j_common_ptr cinfo, jvirt_barray_ptr handle, JDIMENSION start,
                                    JDIMENSION count, boolean) {
    CoefficientBand& band = of(cinfo);
    Array& a = *reinterpret_cast<Array*>(handle);
    const int imcu = static_cast<int>(start / a.rows_per_imcu);
    // Only whole iMCU rows are served: the newest, the next one, or one still in the ring. With
    // capacity 3 and newest 5, rows 3 to 6 are allowed.
    if (start % a.rows_per_imcu != 0 || count > a.rows_per_imcu || start + count > a.rows ||
        imcu > band.newest_ + 1 || imcu <= band.newest_ - band.capacity_) {
        band.refused_ = true;
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    }
    if (imcu == band.newest_ + 1) {
        // The decoder moves on: the row before is complete. Its slot's old row is dropped
        // and the slot cleared, as the decoder expects of a fresh array.
        if (band.newest_ >= 0) band.on_row_(band.newest_);
        band.newest_ = imcu;
        for (int i = 0; i < band.array_count_; ++i) {
            Array& each = *band.arrays_[i];
            const size_t slot = static_cast<size_t>(imcu % band.capacity_) * each.rows_per_imcu;
            std::memset(each.storage + slot * each.blocks_per_row, 0,
                        each.rows_per_imcu * each.blocks_per_row * sizeof(JBLOCK));
        }
    }
    // The pointer array is shared by every call for this array, so a result stays valid only until
    // the next access.
    const size_t slot = static_cast<size_t>(imcu % band.capacity_) * a.rows_per_imcu;
    for (JDIMENSION r = 0; r < count; ++r)
        a.pointers[r] = a.storage + (slot + r) * a.blocks_per_row;
    return a.pointers;
}

void CoefficientBand::finish() {
    // If the decoder never accessed a row, there is nothing to report.
    if (newest_ >= 0) on_row_(newest_);
}

JBLOCKROW CoefficientBand::row(int component, int row) const {
    const Array& a = *arrays_[component];
    // For example, with two block rows per iMCU and capacity 3, block row 9 is iMCU 4, slot 1, so
    // it is storage row 2 + 1 = 3.
    const size_t slot = static_cast<size_t>((row / static_cast<int>(a.rows_per_imcu)) % capacity_) *
                        a.rows_per_imcu;
    return a.storage + (slot + static_cast<size_t>(row) % a.rows_per_imcu) * a.blocks_per_row;
}

}  // namespace platform
