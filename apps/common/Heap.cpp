// The heap of the command line. Reading a site and expanding its pages makes and frees a great
// many small strings, and a large site's first touch of each new page of memory costs more than
// the work done in it: with jemalloc's memory on transparent huge pages, a 10,000-page site
// loads in 0.7 of the time and regenerates in 0.73 (docs/PERFORMANCE.md).
//
// jemalloc reads this before main (jemalloc(3), "opt.thp"); MALLOC_CONF in the environment is
// read after it and can still change it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always";
}
