// One long text searched for every match, at 100 KB to 400 KB: the searches that took time in
// proportion to the square of the text (a regular expression for whole words that matches long
// runs inside words, a long plain text that ignores case), beside everyday ones. Each figure
// should grow with the text, no faster; the table's last lines fit each to N.
//
//   bench_find_text [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "find/TextPattern.h"

namespace {

// Body text: sentences with accented words, CR LF line breaks, cut at `size` bytes.
std::string Prose(std::size_t size) {
    static constexpr const char* kSentences[] = {
        "<p>Round 12 of the club championship is played on Tuesday in the back room.</p>\r\n",
        "<p>Meet us at the Caf\xE9 Zentral for game 7; beginners are welcome.</p>\r\n",
        "<p>League match 3: our second team drew 4-4 away at Hauptstra\xDF"
        "e.</p>\r\n",
    };
    std::string text;
    text.reserve(size + 100);
    for (std::size_t i = 0; text.size() < size; ++i) text += kSentences[i % 3];
    text.resize(size);
    return text;
}

// One word as long as the text, with a letter in front that is not part of the match: a base64
// picture pasted into a body is such a word.
std::string LongWord(std::size_t size) { return "x" + std::string(size - 1, 'a'); }

void Search(benchmark::State& state, const std::string& pattern,
            const folio::PatternOptions& options, std::string (*make)(std::size_t)) {
    const std::string text = make(static_cast<std::size_t>(state.range(0)));
    std::string error;
    auto compiled = folio::TextPattern::Compile(pattern, options, error);
    if (!compiled) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (std::size_t from = 0;;) {
            const folio::FindResult found = compiled->Find(text, from);
            if (found.kind != folio::FindResult::Found) break;
            ++matches;
            from = found.span.end;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

constexpr folio::PatternOptions kRegexWord{true, false, true};
constexpr folio::PatternOptions kPlain{};
constexpr folio::PatternOptions kPlainWord{false, false, true};

void BM_RegexWordInLongWord(benchmark::State& state) {
    Search(state, "a\\w*", kRegexWord, LongWord);
}
void BM_RegexWordInProse(benchmark::State& state) {
    Search(state, "caf\\w*|m\\w+", kRegexWord, Prose);
}
void BM_PlainLongIgnoringCase(benchmark::State& state) {
    Search(state, std::string(1000, 'a') + "b", kPlain, LongWord);
}
void BM_PlainLongSentenceIgnoringCase(benchmark::State& state) {
    Search(state, "meet us at the caf\xE9 zentral for game 7; beginners are welcome.", kPlain,
           Prose);
}
void BM_PlainWordInProse(benchmark::State& state) { Search(state, "caf\xE9", kPlainWord, Prose); }

#define FOLIO_TEXT_SIZES RangeMultiplier(2)->Range(100 << 10, 400 << 10)->Complexity(benchmark::oN)
BENCHMARK(BM_RegexWordInLongWord)->FOLIO_TEXT_SIZES;
BENCHMARK(BM_RegexWordInProse)->FOLIO_TEXT_SIZES;
BENCHMARK(BM_PlainLongIgnoringCase)->FOLIO_TEXT_SIZES;
BENCHMARK(BM_PlainLongSentenceIgnoringCase)->FOLIO_TEXT_SIZES;
BENCHMARK(BM_PlainWordInProse)->FOLIO_TEXT_SIZES;

}  // namespace

BENCHMARK_MAIN();
