// pd.exe of the loader stand-in: as the host's own pd.exe, all it does is
// start pd.dll.
extern "C" __declspec(dllimport) int standin_main(int argc, char** argv);

int main(int argc, char** argv) { return standin_main(argc, argv); }
