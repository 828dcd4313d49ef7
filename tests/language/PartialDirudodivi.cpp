// A conversion library that lacks one of its two procedures.
extern "C" __attribute__((visibility("default"))) long GBtoBIG5(const char*, long length, char*, long) {
    return length;
}
