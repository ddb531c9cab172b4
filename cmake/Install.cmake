# What `cmake --install` puts where: the application, its desktop entry and its icon, rendered
# at build time by zimla-icon in the sizes desktop menus ask for; and the plug-in bundles where
# hosts look for them, lib/vst3 and lib/lv2 under the prefix. For a user's own install, point
# the two folders at ~/.vst3 and ~/.lv2 (absolute paths).
include(GNUInstallDirs)

set(ZIMLA_VST3_DIR "lib/vst3" CACHE PATH "Folder that receives Zimla.vst3 (relative to the prefix, or absolute)")
set(ZIMLA_LV2_DIR "lib/lv2" CACHE PATH "Folder that receives Zimla.lv2 (relative to the prefix, or absolute)")

# The bundles as the build laid them out (the LV2 one with the .ttl files written after linking).
foreach(format VST3 LV2)
  if(TARGET Zimla_${format})
    get_target_property(zimla_bundle_binary_dir Zimla_${format} LIBRARY_OUTPUT_DIRECTORY)
    if(format STREQUAL "VST3")
      get_filename_component(zimla_bundle "${zimla_bundle_binary_dir}" DIRECTORY) # Contents
      get_filename_component(zimla_bundle "${zimla_bundle}" DIRECTORY)
    else()
      set(zimla_bundle "${zimla_bundle_binary_dir}")
    endif()
    install(DIRECTORY "${zimla_bundle}" DESTINATION "${ZIMLA_${format}_DIR}" USE_SOURCE_PERMISSIONS)
  endif()
endforeach()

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
