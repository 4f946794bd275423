# The bridge's benchmark loads the library as the hub does: the window functions are exported for it.
if(TARGET bench_WebBridgeBench)
  target_link_libraries(bench_WebBridgeBench PRIVATE testkit X11)
  target_link_options(bench_WebBridgeBench PRIVATE -Wl,--dynamic-list=${CMAKE_SOURCE_DIR}/hub/webbridge/HostExports.list)
  add_dependencies(bench_WebBridgeBench WKBridge qvwebengine qvwebpages)
endif()
