// A library that exports no automation entry, to check how loading it fails.
extern "C" int TvSomethingElse() { return 1; }
