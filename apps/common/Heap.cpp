// The heap of the command line. Reading a site and expanding its pages makes and frees a great
// many small strings, and a large site's first touch of each new page of memory costs more than
// the work done in it: with jemalloc's memory on transparent huge pages, a 10,000-page site
// loads in 0.7 of the time and regenerates in 0.73 (docs/PERFORMANCE.md).
//
// One arena for the program's few threads (the run, its page writer and the folder listing):
// each arena holds huge pages of its own, and more of them only added memory (a small site's
// peak went from 11.5 to 15.6 MiB) without making anything faster.
//
// jemalloc reads this before main (jemalloc(3), "opt.thp", "opt.narenas"); MALLOC_CONF in the
// environment is read after it and can still change it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,narenas:1";
}
