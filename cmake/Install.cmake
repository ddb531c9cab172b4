# What `cmake --install` puts where: the application, its desktop entry and its icon, rendered
# at build time by zimla-icon in the sizes desktop menus ask for.
include(GNUInstallDirs)

if(TARGET Zimla_Standalone)
  set(ZIMLA_ICON_SIZES 32 48 64 128 256)
  set(zimla_icon_dir "${CMAKE_BINARY_DIR}/icons")
  set(zimla_icon_files)
  set(zimla_icon_arguments)
  foreach(size IN LISTS ZIMLA_ICON_SIZES)
    set(icon "${zimla_icon_dir}/${size}x${size}/zimla.png")
    list(APPEND zimla_icon_files "${icon}")
    list(APPEND zimla_icon_arguments ${size} "${icon}")
  endforeach()
  add_custom_command(OUTPUT ${zimla_icon_files}
    COMMAND zimla-icon ${zimla_icon_arguments}
    DEPENDS zimla-icon
    COMMENT "Zimla's icon"
    VERBATIM)
  add_custom_target(zimla_icons ALL DEPENDS ${zimla_icon_files})

  install(TARGETS Zimla_Standalone RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/resources/zimla.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  foreach(size IN LISTS ZIMLA_ICON_SIZES)
    install(FILES "${zimla_icon_dir}/${size}x${size}/zimla.png"
      DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
endif()
