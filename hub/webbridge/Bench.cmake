# The bridge's benchmark loads the library as the hub does: the window functions are exported for it.
if(TARGET bench_WebBridgeBench)
  target_link_libraries(bench_WebBridgeBench PRIVATE testkit X11)
  target_link_options(bench_WebBridgeBench PRIVATE -Wl,--dynamic-list=${CMAKE_SOURCE_DIR}/hub/webbridge/HostExports.list)
  # The anchor of the first-page benchmark: a plain WebKitGTK program.
  pkg_check_modules(QV_ANCHOR_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
  add_executable(bench_webpage_anchor ${CMAKE_SOURCE_DIR}/bench/WebPageAnchor.cpp)
  target_link_libraries(bench_webpage_anchor PRIVATE PkgConfig::QV_ANCHOR_WEBKIT)
  add_dependencies(bench_WebBridgeBench WKBridge qvwebengine qvwebpages bench_webpage_anchor local_pages)
endif()
