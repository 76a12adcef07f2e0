#include "platform/imaging/jpeg_requantizer.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <type_traits>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/imaging/dct_blocks.h"

// libjpeg reports errors by calling back, and the callback returns here with
// longjmp: every function that calls setjmp, and every libjpeg call made below
// it, holds only values without destructors, so that nothing is skipped.

namespace qb::imaging {
namespace {

constexpr int kCell = kYcbcr420CellSize;
constexpr int kBlockSide = DCTSIZE;
constexpr int kComponents = 3;
static_assert(std::is_same_v<JCOEF, std::int16_t>,
              "blocks are handed to the transforms as they are");

struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void Fail(j_common_ptr common) {
    auto* errors = reinterpret_cast<Errors*>(common->err);
    (*common->err->format_message)(common, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings about damaged data are counted by libjpeg, not printed.
void Quiet(j_common_ptr) {}

// Into a QByteArray that grows when it must and keeps its buffer.
struct Destination {
    jpeg_destination_mgr manager{};
    QByteArray* out = nullptr;
    qsizetype startSize = 0;
};

Destination& DestinationOf(j_compress_ptr c) {
    return *reinterpret_cast<Destination*>(c->dest);
}

void Point(Destination& d, qsizetype used) {
    d.manager.next_output_byte = reinterpret_cast<JOCTET*>(d.out->data()) + used;
    d.manager.free_in_buffer = static_cast<std::size_t>(d.out->size() - used);
}

bool ResizeOutput(Destination& d, qsizetype size) {
    try {
        d.out->resize(size);
    } catch (...) {
        return false;
    }
    return d.out->size() == size;
}

void StartOutput(j_compress_ptr c) {
    Destination& d = DestinationOf(c);
    // Growing keeps the bytes uninitialised; what earlier frames grew is kept.
    if (!ResizeOutput(d, std::max(d.out->capacity(), d.startSize)))
        ERREXIT(c, JERR_OUT_OF_MEMORY);
    Point(d, 0);
}

boolean GrowOutput(j_compress_ptr c) {
    Destination& d = DestinationOf(c);
    const qsizetype used = d.out->size();
    if (!ResizeOutput(d, used * 2))
        ERREXIT(c, JERR_OUT_OF_MEMORY);
    Point(d, used);
    return TRUE;
}

void EndOutput(j_compress_ptr c) {
    Destination& d = DestinationOf(c);
    d.out->truncate(d.out->size() - static_cast<qsizetype>(d.manager.free_in_buffer));
}

bool Is420(const jpeg_decompress_struct& in) {
    const jpeg_component_info* c = in.comp_info;
    return in.data_precision == 8 && in.jpeg_color_space == JCS_YCbCr &&
           in.num_components == kComponents && c[0].h_samp_factor == 2 && c[0].v_samp_factor == 2 &&
           c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 &&
           c[2].v_samp_factor == 1;
}

} // namespace

struct JpegRequantizer::Codec {
    Errors errors;
    Destination destination;
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    bool ready = false;
    jvirt_barray_ptr* coefficients = nullptr; // of the frame read, until it is written
    // Each component's block rows, in the coefficients' own memory.
    std::array<std::vector<JBLOCKROW>, kComponents> rows;
    std::array<JDIMENSION, kComponents> blocksAcross{};

    Codec() {
        in.err = jpeg_std_error(&errors.manager);
        out.err = &errors.manager;
        errors.manager.error_exit = Fail;
        errors.manager.output_message = Quiet;
        destination.manager.init_destination = StartOutput;
        destination.manager.empty_output_buffer = GrowOutput;
        destination.manager.term_destination = EndOutput;
        if (setjmp(errors.jump))
            return; // not ready: every call says so
        jpeg_create_decompress(&in);
        jpeg_create_compress(&out);
        out.dest = &destination.manager;
        ready = true;
    }
    // Also after a failed creation: libjpeg destroys only what it made.
    ~Codec() {
        jpeg_destroy_decompress(&in);
        jpeg_destroy_compress(&out);
    }

    // Called with a jump set: reads the rows' addresses and scales their
    // coefficients to quality 100's steps.
    void TakeRows() {
        for (int c = 0; c < kComponents; ++c) {
            const jpeg_component_info& component = in.comp_info[c];
            // The arrays hold whole rows of cells.
            const auto sampling = static_cast<JDIMENSION>(component.v_samp_factor);
            const JDIMENSION count =
                (component.height_in_blocks + sampling - 1) / sampling * sampling;
            rows[c].resize(count);
            blocksAcross[c] = component.width_in_blocks;
            // A component of no scan has no table; its coefficients are all zero.
            std::array<std::uint16_t, DCTSIZE2> steps{};
            for (int k = 0; k < DCTSIZE2; ++k)
                steps[k] = component.quant_table ? component.quant_table->quantval[k] : 1;
            for (JDIMENSION r = 0; r < count; ++r) {
                rows[c][r] = (*in.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&in),
                                                           coefficients[c], r, 1, TRUE)[0];
                if (r < component.height_in_blocks)
                    Dequantize(rows[c][r][0], component.width_in_blocks, steps.data());
            }
        }
    }

    void Drop() {
        jpeg_abort_decompress(&in);
        coefficients = nullptr;
    }
};

JpegRequantizer::JpegRequantizer() : codec_(std::make_unique<Codec>()) {}

JpegRequantizer::~JpegRequantizer() = default;

QString JpegRequantizer::Read(std::span<const std::uint8_t> jpeg) {
    Codec& c = *codec_;
    if (!c.ready)
        return QStringLiteral("the JPEG library could not be set up");
    if (c.coefficients)
        c.Drop();
    if (jpeg.empty())
        return QStringLiteral("no JPEG data");
    if (setjmp(c.errors.jump)) {
        c.Drop();
        return QString::fromLocal8Bit(c.errors.message);
    }
    jpeg_mem_src(&c.in, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&c.in, TRUE);
    if (!Is420(c.in)) {
        c.Drop();
        return QStringLiteral("the JPEG is not 8-bit YCbCr with 4:2:0 chroma");
    }
    c.coefficients = jpeg_read_coefficients(&c.in);
    c.TakeRows();
    return {};
}

int JpegRequantizer::Width() const {
    return codec_->coefficients ? static_cast<int>(codec_->in.image_width) : 0;
}

int JpegRequantizer::Height() const {
    return codec_->coefficients ? static_cast<int>(codec_->in.image_height) : 0;
}

void JpegRequantizer::Redraw(int column, int row,
                             const std::function<void(const Ycbcr420& cell)>& draw) {
    const Codec& c = *codec_;
    if (!c.coefficients || column < 0 || row < 0 ||
        static_cast<JDIMENSION>(column) >= c.blocksAcross[1] ||
        static_cast<std::size_t>(row) >= c.rows[1].size())
        return;
    // The cell's blocks: 2 x 2 of luma, one of each chroma.
    std::array<JCOEF*, 6> blocks{};
    for (int i = 0; i < 4; ++i)
        blocks[i] = c.rows[0][2 * row + i / 2][2 * column + i % 2];
    blocks[4] = c.rows[1][row][column];
    blocks[5] = c.rows[2][row][column];

    std::array<std::uint8_t, kCell * kCell> luma{};
    std::array<std::uint8_t, kBlockSide * kBlockSide> blue{}, red{};
    auto sampleAt = [&](int i) -> std::pair<std::uint8_t*, int> {
        if (i < 4)
            return {luma.data() + (i / 2) * kBlockSide * kCell + (i % 2) * kBlockSide, kCell};
        return {i == 4 ? blue.data() : red.data(), kBlockSide};
    };
    for (int i = 0; i < 6; ++i) {
        const auto [samples, stride] = sampleAt(i);
        InverseDct(blocks[i], samples, stride);
    }
    const auto lumaBefore = luma;
    const auto blueBefore = blue;
    const auto redBefore = red;
    const int left = column * kCell;
    const int top = row * kCell;
    draw(Ycbcr420{std::min(kCell, Width() - left),
                  std::min(kCell, Height() - top),
                  {luma.data(), blue.data(), red.data()},
                  {kCell, kBlockSide, kBlockSide}});
    // A block the drawing left as it was keeps its coefficients as they came.
    auto changed = [&](int i) {
        if (i == 4)
            return blue != blueBefore;
        if (i == 5)
            return red != redBefore;
        const auto [samples, stride] = sampleAt(i);
        const std::ptrdiff_t offset = samples - luma.data();
        for (int y = 0; y < kBlockSide; ++y)
            if (!std::equal(samples + y * stride, samples + y * stride + kBlockSide,
                            lumaBefore.data() + offset + y * stride))
                return true;
        return false;
    };
    for (int i = 0; i < 6; ++i) {
        if (!changed(i))
            continue;
        const auto [samples, stride] = sampleAt(i);
        ForwardDct(samples, stride, blocks[i]);
    }
}

QString JpegRequantizer::WriteInto(QByteArray& jpeg) {
    Codec& c = *codec_;
    if (!c.coefficients)
        return QStringLiteral("no JPEG read");
    c.destination.out = &jpeg;
    c.destination.startSize = static_cast<qsizetype>(c.in.image_width) * c.in.image_height +
                              65536; // more than quality 100 takes of a camera's frame
    if (setjmp(c.errors.jump)) {
        jpeg_abort_compress(&c.out);
        c.Drop();
        return QString::fromLocal8Bit(c.errors.message);
    }
    // Set up as a 4:2:0 file of its own, not copied from the camera's: its
    // tables may be numbered, or even defined again mid-file, in ways the
    // copy refuses, and quality 100 replaces them all.
    c.out.image_width = c.in.image_width;
    c.out.image_height = c.in.image_height;
    c.out.input_components = kComponents;
    c.out.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&c.out); // YCbCr, 2 x 2 luma and 1 x 1 chroma sampling, tables 0 and 1
    jpeg_set_quality(&c.out, 100, TRUE);
    if (c.in.saw_JFIF_marker) {
        c.out.density_unit = c.in.density_unit;
        c.out.X_density = c.in.X_density;
        c.out.Y_density = c.in.Y_density;
    }
    jpeg_write_coefficients(&c.out, c.coefficients);
    jpeg_finish_compress(&c.out);
    c.Drop();
    return {};
}

} // namespace qb::imaging
