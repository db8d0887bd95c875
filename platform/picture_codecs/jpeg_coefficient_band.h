// The DCT coefficients of a JPEG file, row of iMCUs by row, without holding them all.
//
// jpeg_read_coefficients asks libjpeg's memory manager for whole-picture coefficient arrays
// (about 36 MB for 12 megapixels). A file with one interleaved scan fills them strictly
// top to bottom, one iMCU row at a time, and never looks back; for such files the band
// stands in for those arrays through the memory manager's public method table and keeps only
// the last `capacity` iMCU rows. When the decoder starts on a row, the one before it is
// complete: the band calls `on_row` for it, while the rows before it are still held.
// Progressive and multi-scan files revisit every row, so they keep libjpeg's own arrays.
#pragma once

#include <functional>

#include "platform/picture_codecs/jpeg_errors.h"

namespace platform {

// Whether a file's first scan carries every component and is sequential: then it is the only
// scan, and the band can stand in for the whole arrays.
bool has_single_scan(const jpeg_decompress_struct& cinfo);

class CoefficientBand {
  public:
    // Install on `cinfo` after jpeg_read_header and before jpeg_read_coefficients; the band
    // must outlive the decompressor's image pool (until jpeg_finish_decompress or
    // jpeg_destroy_decompress). A row asked for out of order, or one already dropped, is a
    // decoding error.
    CoefficientBand(jpeg_decompress_struct& cinfo, int capacity,
                    std::function<void(int imcu_row)> on_row);
    CoefficientBand(const CoefficientBand&) = delete;
    CoefficientBand& operator=(const CoefficientBand&) = delete;

    // After jpeg_read_coefficients: the last row is complete too.
    void finish();

    // Whether the decoder asked for rows out of order (a file with further scans after its
    // interleaved one): the band cannot serve it, the whole arrays can.
    bool refused() const { return refused_; }

    // Block row `row` of component `component`: width_in_blocks rounded up to whole MCUs.
    // Valid for the rows of the last `capacity` iMCU rows.
    JBLOCKROW row(int component, int row) const;

  private:
    struct Array;
    static jvirt_barray_ptr request(j_common_ptr cinfo, int pool, boolean pre_zero,
                                    JDIMENSION blocks_per_row, JDIMENSION rows,
                                    JDIMENSION max_access);
    static void realize(j_common_ptr cinfo);
    static JBLOCKARRAY access(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start,
                              JDIMENSION count, boolean writable);
    static CoefficientBand& of(j_common_ptr cinfo);

    jpeg_decompress_struct& cinfo_;
    jpeg_memory_mgr saved_;
    int capacity_;
    std::function<void(int)> on_row_;
    Array* arrays_[MAX_COMPONENTS] = {};
    int array_count_ = 0;
    int newest_ = -1;
    bool refused_ = false;
};

}  // namespace platform
