// A library without registration entry.
extern "C" __attribute__((visibility("default"))) int sansEnregistrement()
{
    return 1;
}
