// The heap of the command line. Reading a site and expanding its pages makes and frees a great
// many small strings, and a large site's first touch of each new page of memory costs more than
// the work done in it: with jemalloc's memory on transparent huge pages, a 10,000-page site
// loads in 0.7 of the time and regenerates in 0.73 (docs/PERFORMANCE.md).
//
// One arena for the program's few threads (the run, its page writer and the folder listing):
// each arena holds huge pages of its own, and jemalloc's default of several only added memory
// without making anything faster (the example site's peak: 15.6 MiB with them, 11.6 with one).
//
// jemalloc reads this before main (jemalloc(3), "opt.thp", "opt.narenas"); MALLOC_CONF in the
// environment is read after it and can still change it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,narenas:1";
}
