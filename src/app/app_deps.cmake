# The libraries the application code links and the feature macros they turn
# on; shared by the program's library and the fuzz build's one. CUPS, libusb,
# QtMultimedia, ZXing, QtBluetooth and zint are not among them: the optional
# modules of src/modules link those.
function(velna_app_link_deps target)
  target_link_libraries(${target} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network Qt6::Concurrent
    Qt6::WebSockets Qt6::Svg Qt6::DBus
    QCoro6::Core QCoro6::Network QCoro6::WebSockets
    SQLiteCpp nlohmann_json::nlohmann_json simdjson::simdjson)

  # Installed printers through the spooler on Windows (CUPS on Linux is the
  # cups module).
  if(WIN32)
    target_link_libraries(${target} PRIVATE winspool)
  endif()

  # The weighing scale on a serial port.
  pkg_check_modules(SERIALPORT REQUIRED IMPORTED_TARGET libserialport)
  target_link_libraries(${target} PRIVATE PkgConfig::SERIALPORT)

  # On X11, whether a compositing manager runs (translucent dialog barriers).
  if(UNIX AND NOT APPLE)
    pkg_check_modules(XCB IMPORTED_TARGET xcb)
    if(XCB_FOUND)
      target_link_libraries(${target} PRIVATE PkgConfig::XCB)
      target_compile_definitions(${target} PRIVATE VELNA_HAVE_XCB)
    endif()
  endif()

  # The update's signature check: WinVerifyTrust on Windows (osslsigncode, a
  # program, on Linux).
  if(WIN32)
    target_link_libraries(${target} PRIVATE wintrust crypt32)
  endif()
endfunction()
