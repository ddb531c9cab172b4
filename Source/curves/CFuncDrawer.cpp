// Curve model: construction, point insertion, table upkeep and chunk loading. Evaluation
// (func) is inline in the header so that the per-sample callers can inline it.
#include "curves/CFuncDrawer.h"

#include "common/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

CFuncDrawer::CFuncDrawer(const juce::Point<int>& grid, double bottom, double lo, double hi, double startValue,
                         double rise, double, Points* extraPoints, bool withoutMean)
    : gridSize(std::max(1, grid.x), std::max(2, grid.y)), xMin(lo), xMax(hi), bottomValue(bottom),
      removeMean(withoutMean)
{
    const int n = gridSize.x;
    // The end points are placed without touching the table: the table starts as the straight
    // line divided by N (not N - 1), so its last column stops short of startValue + rise.
    points.push_back({0, rowOf(startValue)});
    points.push_back({n - 1, rowOf(startValue + rise)});
    values.resize((size_t)n);
    for (int i = 0; i < n; ++i)
        setValue(i, startValue + rise * i / n);

    if (extraPoints != nullptr)
    {
        auto where = points.begin();
        for (const auto& p : *extraPoints)
            insertAndUpdate(where, p);
    }
}

std::unique_ptr<CFuncDrawer> CFuncDrawer::makeWave(int k)
{
    if (k < 1 || k > 9)
        return nullptr;
    // Waves 5..9 are drawn around their own mean, so they never carry a constant offset.
    return std::make_unique<CFuncDrawer>(juce::Point<int>(225, 201), -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, nullptr,
                                         k >= 5);
}

std::unique_ptr<CFuncDrawer> CFuncDrawer::makeG(int k)
{
    if (k < 1 || k > 9)
        return nullptr;
    return std::make_unique<CFuncDrawer>(juce::Point<int>(225, 201), -1.0, -1.0, 1.0, 0.0, 0.0, 0.0, nullptr,
                                         false);
}

std::unique_ptr<CFuncDrawer> CFuncDrawer::makeEnv(int k)
{
    if (k < 1 || k > 9)
        return nullptr;
    // Envelope time runs on a logarithmic axis: the domain end is ln(1801).
    return std::make_unique<CFuncDrawer>(juce::Point<int>(173, 95), k <= 4 ? 0.0 : -1.0, 0.0,
                                         7.496097345175956, 1.0, 0.0, 0.0, nullptr, false);
}

std::unique_ptr<CFuncDrawer> CFuncDrawer::makeRel(int k)
{
    if (k < 1 || k > 9)
        return nullptr;
    // A short fall from 1 to 0 over the first three columns, then silence.
    Points drop{{3, 94}};
    return std::make_unique<CFuncDrawer>(juce::Point<int>(38, 95), 0.0, 0.0, 3.469202113544379, 1.0, -1.0,
                                         0.0, &drop, false);
}

double CFuncDrawer::rowValue(int row) const
{
    const int h = gridSize.y;
    // In double: a loaded row may lie anywhere in the int range.
    return ((double)(h - 1) - row) * (topValue - bottomValue) / (h - 1) + bottomValue;
}

int CFuncDrawer::rowOf(double value) const
{
    const double row = (1.0 - value) * (gridSize.y - 1) / (1.0 - bottomValue) + 0.5;
    // A degenerate range (bottomValue 1) or a non-finite value must not overflow the cast.
    if (std::isnan(row))
        return 0;
    return (int)std::trunc(std::clamp(row, -2.0e9, 2.0e9));
}

void CFuncDrawer::insertAndUpdate(Points::iterator& where, juce::Point<int> p)
{
    // Points of the same column are passed over so the new one lands after them, but the
    // last point always stays last; the first point is never displaced.
    size_t index = points.size();
    for (size_t i = 1; i < points.size(); ++i)
    {
        if (points[i].x > p.x || (points[i].x == p.x && i + 1 == points.size()))
        {
            index = i;
            break;
        }
    }
    where = points.insert(points.begin() + (std::ptrdiff_t)index, p);
    setValue(column(p.x), rowValue(p.y));
    if (where != points.begin())
        updateValues(where - 1, where);
    if (where + 1 != points.end())
        updateValues(where, where + 1);
}

void CFuncDrawer::updateValues(Points::iterator a, Points::iterator b)
{
    interpolate(*a, *b);
    if (removeMean)
        updateMean();
}

void CFuncDrawer::interpolate(juce::Point<int> a, juce::Point<int> b)
{
    const int last = gridSize.x - 1;
    setValue(column(a.x), rowValue(a.y));
    setValue(column(b.x), rowValue(b.y));

    // Columns strictly between the two points get the straight line; columns outside the
    // table are clamped onto its ends, where the last value written is the one that stays.
    // Working on the columns that exist keeps this bounded and in range for any loaded x.
    const int64_t x1 = a.x, x2 = b.x;
    if (x1 + 1 >= x2)
        return;
    const double v1 = values[(size_t)column(a.x)];
    const double v2 = values[(size_t)column(b.x)];
    const double span = (double)(x2 - x1);
    auto lineAt = [&](int64_t col) { return v1 + (double)(col - x1) * (v2 - v1) / span; };

    const int64_t lo = x1 + 1, hi = x2 - 1;
    for (int64_t col = std::max<int64_t>(lo, 1); col <= std::min<int64_t>(hi, last - 1); ++col)
        setValue((int)col, lineAt(col));
    if (lo <= 0)
        setValue(0, lineAt(std::min<int64_t>(hi, 0)));
    if (hi >= last)
        setValue(last, lineAt(hi));
}

void CFuncDrawer::updateMean()
{
    // Trapezoidal mean over columns 0..D, D being the span of the end points.
    // Limited to the table before narrowing: loaded end points may lie a whole int range apart.
    const int64_t span = (int64_t)points.back().x - points.front().x;
    const int d = (int)std::clamp<int64_t>(span, 0, gridSize.x - 1);
    if (d < 1)
    {
        setMean(values[0]);
        return;
    }
    double sum = 0.5 * (values[0] + values[(size_t)d]);
    for (int i = 1; i < d; ++i)
        sum += values[(size_t)i];
    setMean(sum / d);
}

void CFuncDrawer::readDataChunk(const char*& cursor, const void* data, int size)
{
    points.clear();

    // Offsets into the block rather than pointers, so that no stored length can make a
    // pointer past the block.
    const char* block = static_cast<const char*>(data);
    if (block == nullptr || size <= 0 || cursor < block || cursor > block + size)
        return;
    const int64_t end = size;
    int64_t pos = cursor - block;
    auto readInt = [block](int64_t at)
    {
        uint32_t raw;
        std::memcpy(&raw, block + at, sizeof raw);
        return (int32_t)juce::ByteOrder::swapIfBigEndian(raw);
    };

    if (end - pos < 4)
    {
        cursor = block + end;
        return;
    }
    const int64_t length = readInt(pos);
    pos += 4;
    if (length > 0)
    {
        const int64_t chunkEnd = pos + length;
        do
        {
            if (end - pos < 8)
                break;
            points.push_back({readInt(pos), readInt(pos + 4)});
            pos += 8;
        } while (pos < chunkEnd);
    }
    cursor = block + pos;

    // Stored order is kept as it is, even if out of x order: each segment contributes what
    // interpolate makes of it. The mean depends only on the final table and the end points,
    // so it is computed once at the end.
    for (size_t k = 0; k < points.size(); ++k)
    {
        setValue(column(points[k].x), rowValue(points[k].y));
        if (k > 0)
            interpolate(points[k - 1], points[k]);
        if (k + 1 < points.size())
            interpolate(points[k], points[k + 1]);
    }
    if (removeMean && points.size() >= 2)
        updateMean();
}

bool CFuncDrawer::constantOver(double x0, double x1, double& value) const
{
    // Without the mean's subtraction, func returns an entry or a + (b - a) * f, which is a
    // itself when b equals a, except for a of -0 (then +0) and for values that are not finite.
    if (removeMean || !(x0 > xMin) || !(x1 >= x0))
        return false;
    const int last = (int)values.size() - 1;
    int first = last, end = last;
    if (x0 < xMax)
    {
        // A column of margin on each side, in case rounding of the time axis steps back.
        const double scale = last / (xMax - xMin);
        first = std::max(0, (int)((x0 - xMin) * scale) - 1);
        end = x1 >= xMax ? last : std::min(last, (int)((x1 - xMin) * scale) + 2);
    }
    const double a = valueAt(first);
    if (!std::isfinite(a) || (a == 0.0 && std::signbit(a)))
        return false;
    for (int i = first + 1; i <= end; ++i)
        if (valueAt(i) != a)
            return false;
    value = a;
    return true;
}

ZIMLA_VECTOR_CLONES
void CFuncDrawer::funcRange(const double* __restrict x, double* __restrict out, int from, int to) const
{
    const int last = (int)values.size() - 1;
    const double low = xMin, high = xMax;
    // The place on the table, as func computes it; func's tests and reads follow, sample by
    // sample, since the entries are read as the atomics the editor writes.
    for (int i = from; i < to; ++i)
        out[i] = last * (x[i] - low) / (high - low);
    const double offset =
        removeMean ? std::atomic_ref<double>(const_cast<double&>(mean)).load(std::memory_order_relaxed) : 0.0;
    for (int i = from; i < to; ++i)
    {
        const double xi = x[i], t = out[i];
        if (xi >= high)
        {
            out[i] = valueAt(last);
            continue;
        }
        if (!(xi > low))
        {
            out[i] = valueAt(0);
            continue;
        }
        const int k = (int)t;
        if (k >= last)
            out[i] = valueAt(last);
        else if (k < 0)
            out[i] = valueAt(0);
        else
        {
            const double a = valueAt(k), b = valueAt(k + 1);
            const double r = a + (b - a) * (t - k);
            out[i] = removeMean ? r - offset : r;
        }
    }
}
