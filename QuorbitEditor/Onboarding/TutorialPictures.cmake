# The picture each tutorial shows, taken from the documentation's screenshots.
set(onboarding_tutorial_pictures
    taking_a_capture capture-panel.png
    marking_up_an_image annotation-drawing.png
    share_a_capture_mac outputs-pane-impress.png
    scrolling_pano capture-tab-all-in-one-light.png
    combine_images combine-images-light.png
    favorites quick-styles-favorites.png
    grab_text grab-text-results-light.png
    theming_quickstyles theme-editor-three-colours.png
    system_colorpicker color-well.png
)
