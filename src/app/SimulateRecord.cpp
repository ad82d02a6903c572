/*
 * Converts game records to and from JSON and lists the figures that reports draw from them. ToJson
 * and FromJson must agree on keys and shape: a played game carries its figures, a failed one only
 * its identity, reason and last frame. FromJson checks presence and type before it takes a value,
 * and returns no record when a required one does not fit. Figures pairs keys and labels with
 * functions that read or derive a number from a record.
 */
#include "app/SimulateRecord.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace bb {

namespace {

const char* TableName(int table) { return table == 0 ? "A" : "B"; }

// Reads member `key` of `j` into `out` when it is there with a fitting type; false otherwise.
template<typename T>
bool Read(const nlohmann::json& j, const char* key, T& out)
{
    // On false `out` is left untouched, so a caller that tolerates a missing member keeps the
    // default it had.
    const auto it = j.find(key);
    if (it == j.end())
        return false;
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string())
            return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        // Integers are accepted too, so a figure written as 12 still reads as a double.
        if (!it->is_number())
            return false;
    } else {
        // A number with a fraction or exponent is a floating-point value to the JSON library and
        // is refused here, not rounded. Unsigned values count as integers, which lets a large seed
        // through.
        if (!it->is_number_integer())
            return false;
    }
    out = it->get<T>();
    return true;
}

} // namespace

// Adds up how many volleys there were over the sizes, not how many balls they held;
// balls_per_volley divides by this.
int64_t SimulateRecord::Volleys() const
{
    int64_t n = 0;
    for (int64_t v : volleys)
        n += v;
    return n;
}

nlohmann::ordered_json SimulateRecord::ToJson() const
{
    // The ordered variant keeps the members in the order of insertion, so a record's line starts
    // with its identity.
    nlohmann::ordered_json r;
    r["index"] = index;
    r["table"] = TableName(table);
    r["seed"] = seed;
    r["skill"] = skill;
    r["ok"] = ok;
    // The figures of a failed game would only be defaults, so they are left out. FromJson takes
    // the same early way out when `ok` is false.
    if (!ok) {
        r["failure"] = failure;
        r["frame"] = frame;
        return r;
    }
    r["truncated"] = truncated;
    r["time_s"] = timeSeconds;
    r["score"] = score;
    r["shots"] = shots;
    r["collected"] = collected;
    r["lost"] = lost;
    r["collection_rate"] = collectionRate;
    // Written as an array with one entry per size; FromJson insists on exactly that length.
    r["volleys"] = volleys;
    r["coins"] = coins;
    // A braced list of string and value pairs becomes a JSON object, here and for the target
    // below.
    r["tools"] = {{"rank_up", rankUpTouches}, {"double_ball", doubleBallTouches}, {"add_coin", coinTouches}};
    r["paid_continues"] = paidContinues;
    r["free_continues"] = freeContinues;
    r["target"] = {{"index", targetIndex}, {"goal", targetGoal}, {"progress", targetProgress}, {"finished", targetFinished}};
    return r;
}

std::optional<SimulateRecord> SimulateRecord::FromJson(const nlohmann::json& j, std::string& why)
{
    SimulateRecord r;
    std::string table;
    // The object test comes first, and the short circuit keeps the lookups from running on
    // anything else. These five members are required of failed games as well.
    if (!j.is_object() || !Read(j, "index", r.index) || !Read(j, "table", table) || !Read(j, "seed", r.seed) ||
        !Read(j, "skill", r.skill) || !Read(j, "ok", r.ok)) {
        why = "not a game record (index, table, seed, skill, ok)";
        return std::nullopt;
    }
    // Checked separately because the line below would turn any other name into table 1.
    if (table != "A" && table != "B") {
        why = fmt::format("table '{}' is neither A nor B", table);
        return std::nullopt;
    }
    r.table = table == "A" ? 0 : 1;
    if (!r.ok) {
        // Reason and frame are optional: without them the record is still accepted, with "unknown"
        // and frame 0.
        if (!Read(j, "failure", r.failure))
            r.failure = "unknown";
        (void)Read(j, "frame", r.frame);
        return r;
    }
    const auto tools = j.find("tools");
    const auto target = j.find("target");
    const auto volleys = j.find("volleys");
    // The lookups above may have returned end(), so this condition also proves that the nested
    // members exist and have the right kind before anything dereferences them.
    bool good = Read(j, "truncated", r.truncated) && Read(j, "time_s", r.timeSeconds) && Read(j, "score", r.score) &&
                Read(j, "shots", r.shots) && Read(j, "collected", r.collected) && Read(j, "lost", r.lost) &&
                Read(j, "collection_rate", r.collectionRate) && Read(j, "coins", r.coins) &&
                Read(j, "paid_continues", r.paidContinues) && Read(j, "free_continues", r.freeContinues) &&
                tools != j.end() && tools->is_object() && target != j.end() && target->is_object() &&
                volleys != j.end() && volleys->is_array() && volleys->size() == kVolleySizes;
    // Starting with `good` matters: the short circuit skips these reads when `tools` or `target`
    // is missing, where dereferencing the iterator would be undefined.
    good = good && Read(*tools, "rank_up", r.rankUpTouches) && Read(*tools, "double_ball", r.doubleBallTouches) &&
           Read(*tools, "add_coin", r.coinTouches) && Read(*target, "index", r.targetIndex) &&
           Read(*target, "goal", r.targetGoal) && Read(*target, "progress", r.targetProgress) &&
           Read(*target, "finished", r.targetFinished);
    // Entries are checked one at a time, since the array test says nothing about what it holds.
    // One entry that is not an integer rejects the whole record.
    if (good)
        for (size_t k = 0; k < kVolleySizes; ++k) {
            if (!(*volleys)[k].is_number_integer()) {
                good = false;
                break;
            }
            r.volleys[k] = (*volleys)[k].get<int64_t>();
        }
    if (!good) {
        // Index and table were read at the top, so the message can name the game even though its
        // figures are incomplete.
        why = fmt::format("game {} ({}) lacks some of its figures", r.index, table);
        return std::nullopt;
    }
    return r;
}

// The list is built on the first call and kept until the program ends, so references to it and its
// entries stay valid. Its order is the report order, which makes moving an entry a visible change.
const std::vector<SimulateRecord::Figure>& SimulateRecord::Figures()
{
    using R = SimulateRecord;
    static const std::vector<Figure> figures = [] {
        std::vector<Figure> f = {
            {"time_s", "game time (s)", [](const R& r) { return r.timeSeconds; }, false},
            {"score", "score", [](const R& r) { return static_cast<double>(r.score); }, true},
            {"shots", "shots", [](const R& r) { return static_cast<double>(r.shots); }, true},
            {"collected", "collected", [](const R& r) { return static_cast<double>(r.collected); }, true},
            {"lost", "lost", [](const R& r) { return static_cast<double>(r.lost); }, true},
            {"collection_rate", "collection rate", [](const R& r) { return r.collectionRate; }, false},
            {"volleys", "volleys", [](const R& r) { return static_cast<double>(r.Volleys()); }, true},
            {"balls_per_volley", "balls per volley",
             [](const R& r) {
                 // Entry k counts volleys of k + 1 balls. With 3 volleys of one ball and 2 of
                 // four, the balls are 3 + 8 = 11 over 5 volleys, which gives 2.2. A volley beyond
                 // the largest size counts as that size, so the average can come out low.
                 int64_t balls = 0;
                 for (size_t k = 0; k < kVolleySizes; ++k)
                     balls += static_cast<int64_t>(k + 1) * r.volleys[k];
                 const int64_t n = r.Volleys();
                 // A game without volleys gives 0 here instead of a division by zero.
                 return n > 0 ? static_cast<double>(balls) / static_cast<double>(n) : 0.0;
             },
             false},
        };
        // One figure per volley size; the last one counts that size and larger.
        static const char* const keys[] = {"volleys_1", "volleys_2", "volleys_3", "volleys_4",
                                           "volleys_5", "volleys_6", "volleys_7", "volleys_8"};
        static const char* const labels[] = {"volleys of 1", "volleys of 2", "volleys of 3", "volleys of 4",
                                             "volleys of 5", "volleys of 6", "volleys of 7", "volleys of 8+"};
        // Stops the build if the number of sizes changes without the keys. The labels and the
        // functions below are indexed by the same loop and must grow along with them.
        static_assert(std::size(keys) == kVolleySizes);
        // Each size needs a lambda of its own because Figure::value is a plain function pointer,
        // and a lambda that captured the index could not convert to one.
        static double (*const sizes[])(const R&) = {
            [](const R& r) { return static_cast<double>(r.volleys[0]); },
            [](const R& r) { return static_cast<double>(r.volleys[1]); },
            [](const R& r) { return static_cast<double>(r.volleys[2]); },
            [](const R& r) { return static_cast<double>(r.volleys[3]); },
            [](const R& r) { return static_cast<double>(r.volleys[4]); },
            [](const R& r) { return static_cast<double>(r.volleys[5]); },
            [](const R& r) { return static_cast<double>(r.volleys[6]); },
            [](const R& r) { return static_cast<double>(r.volleys[7]); },
        };
        // Runs between the two lists so that the sizes stand right after the volley totals and
        // before the coins.
        for (size_t k = 0; k < kVolleySizes; ++k)
            f.push_back({keys[k], labels[k], sizes[k], true});
        // tools_touched and continues are sums of counters that the record stores apart. The
        // single tool counters follow as figures of their own, while the paid and free continues
        // appear only as their sum.
        const std::vector<Figure> rest = {
            {"coins", "coins earned", [](const R& r) { return static_cast<double>(r.coins); }, true},
            {"tools_touched", "tools touched",
             [](const R& r) { return static_cast<double>(r.rankUpTouches + r.doubleBallTouches + r.coinTouches); },
             true},
            {"rank_up_touches", "rank-up touches", [](const R& r) { return static_cast<double>(r.rankUpTouches); },
             true},
            {"double_ball_touches", "double-ball touches",
             [](const R& r) { return static_cast<double>(r.doubleBallTouches); }, true},
            {"coin_touches", "coin-tool touches", [](const R& r) { return static_cast<double>(r.coinTouches); }, true},
            {"continues", "continues",
             [](const R& r) { return static_cast<double>(r.paidContinues + r.freeContinues); }, true},
            {"target_progress", "target progress", [](const R& r) { return static_cast<double>(r.targetProgress); },
             true},
        };
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }();
    return figures;
}

} // namespace bb
