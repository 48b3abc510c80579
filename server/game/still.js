// The still page's only script, served late: it changes nothing on screen.
document.body.dataset.ready = 'yes';
