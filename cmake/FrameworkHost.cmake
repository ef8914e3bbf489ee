# What a host built on the framework's VST3 hosting is compiled with: the hosting itself, and
# none of the framework's optional parts that the plug-in leaves out too. Shared by our test
# hosts on our copy of the framework (tools/vst3hosting) and the one on the unpatched source
# (tests/host/editor/unpatched), so the two hosts differ only in the patches.
set (kravell_framework_host_definitions
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_STANDALONE_APPLICATION=1)
