// The style tables' set name for the fuzz targets that do not build the
// style tables.
const char* wau_jeu_nom(const void*)
{
    return nullptr;
}
